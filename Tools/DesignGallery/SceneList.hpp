// The gallery's scenes: one view in one state, built from fixture values. A group of scenes is one
// function that adds them; a later view adds its own function to Scenes.cpp.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace tw::gallery {

struct Scene {
    std::string view;
    std::string state;
    // Width of the stage the view is laid out in (its height follows the content).
    int width = 320;
    // Desktop-like ground behind the stage, for surfaces that should read as floating panels.
    bool backdrop = false;
    std::function<QWidget*()> build;
};

class SceneList {
public:
    void add(std::string view, std::string state, std::function<QWidget*()> build, int width = 320,
             bool backdrop = false);
    const std::vector<Scene>& scenes() const { return scenes_; }

private:
    std::vector<Scene> scenes_;
};

// Every scene of the application, in the order they are rendered.
SceneList allScenes();

} // namespace tw::gallery
