// Plays an Animation on a widget: calls a step function with the progress on every frame and with 1
// at the end. Without an animation (Reduce Motion, or a change that should not move) the step runs
// once with 1, at once.
#pragma once

#include "DesignSystem/Animation.hpp"

#include <QObject>
#include <QVariantAnimation>

#include <functional>
#include <optional>

namespace tw::detail {

class Animator : public QObject {
    Q_OBJECT

public:
    explicit Animator(QObject* parent = nullptr);

    // Starts `animation`, replacing a motion that is still running (its last step stands).
    void run(const std::optional<Animation>& animation, std::function<void(double progress)> step);
    bool isRunning() const;
    // Finishes the running motion at once.
    void finish();
    // Holds a running motion at `seconds` after its start; used to render or check a frame mid-way.
    void seek(double seconds);

private:
    void apply(double seconds);

    QVariantAnimation timeline_;
    Animation animation_;
    std::function<void(double)> step_;
};

} // namespace tw::detail
