// The stage: the window colour (or a backdrop), 20 px around the view, the width the scene asks for.
#include "SceneRenderer.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace tw::gallery {
namespace {

// Draws one scene into a PNG without putting a window on the screen. render sets the application
// palette, builds the scene's widget inside a Stage that paints the ground, lets the layout
// settle, then draws the stage into an image and saves it. The palette is set before the builder
// runs, so widgets that read colours while being built see the right ones. The layout gives the
// built widget to the Stage, so both are deleted when render returns.
class Stage final : public QWidget {
public:
    explicit Stage(bool backdrop)
        : backdrop_(backdrop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!backdrop_) {
            painter.fillRect(rect(), palette().color(QPalette::Window));
            return;
        }
        // The appearance is read back from the window colour: the dark palette's has a lightness
        // of about 0.17, the light one's about 0.95.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        QLinearGradient ground(rect().topLeft(), rect().bottomRight());
        ground.setColorAt(0, dark ? QColor(0x1b, 0x2a, 0x4a) : QColor(0xa9, 0xc6, 0xf0));
        ground.setColorAt(1, dark ? QColor(0x3a, 0x1f, 0x45) : QColor(0xe9, 0xc1, 0xd9));
        painter.fillRect(rect(), ground);
    }

private:
    bool backdrop_;
};

} // namespace

bool SceneRenderer::render(const Scene& scene, Appearance appearance, const QString& directory, double scale) {
    QApplication::setPalette(paletteFor(appearance));
    auto stage = std::make_unique<Stage>(scene.backdrop);
    // The stage must be shown for its widgets to be polished and laid out; this attribute lets
    // show() do that without a visible window.
    stage->setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(stage.get());
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(scene.build());
    // The 40 is the left and right margin together: a scene 336 wide gets a stage of 376.
    stage->setFixedWidth(scene.width + 40);
    stage->show();
    layout->activate();
    stage->adjustSize();
    // Delivers events still queued by showing and resizing, so they take effect before the picture
    // is drawn.
    QApplication::processEvents();

    // The image is sized in device pixels: at scale 2 a stage 376 wide becomes 752. Setting the
    // ratio below lets the painter go on using the stage's own coordinates.
    QImage image(stage->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    stage->render(&image);
    stage->hide();

    // View and state together must be unique in the list, since a second scene with the same pair
    // would overwrite the first one's file.
    const QString name = QString::fromStdString(scene.view + "-" + scene.state + "-") +
                         QString::fromLatin1(suffixFor(appearance)) + QStringLiteral(".png");
    return image.save(QDir(directory).filePath(name), "PNG");
}

} // namespace tw::gallery
