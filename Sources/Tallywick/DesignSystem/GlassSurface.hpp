// The ground panels and cards stand on: a material (here a painted fill of the window colour, the
// branch the design takes on systems without glass) or, under the screenshot automation, the opaque
// snapshot ground; over it a faint top-to-bottom sheen, all clipped to a rounded rectangle, and a
// 0.5 px white hairline edge drawn over the content that never takes a click. A surface that is a
// window of its own (the popover and the menus it opens) also draws the outline the desktop does not
// give such a window, so it keeps an edge on any ground behind it.
#pragma once

#include <QPalette>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace tw {

// The materials the views ask for.
enum class VisualEffectMaterial { popover, sidebar, windowBackground, underWindowBackground };

class GlassSurface : public QWidget {
    Q_OBJECT

public:
    enum class Ground { snapshotGround, glass, visualEffect };

    // `content`, when given, is laid out to fill the surface.
    GlassSurface(VisualEffectMaterial material, double cornerRadius, QWidget* content = nullptr,
                 QWidget* parent = nullptr);

    VisualEffectMaterial material() const { return material_; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // The surface is the whole of a floating window: it draws the window's outline too.
    bool isWindowEdge() const { return windowEdge_; }
    void setWindowEdge(bool on);

    // The choice of ground: glass only for the popover material on a system that has glass (never
    // here), unless snapshotting or Reduce Transparency; otherwise the snapshot ground while
    // snapshotting and the material's visual effect else.
    static Ground groundFor(bool systemHasGlass, VisualEffectMaterial material, bool snapshotting,
                            bool reduceTransparency);
    // Draws ground, sheen and edge for `ground` into `rect`.
    static void paintSurface(QPainter& painter, const QRectF& rect, Ground ground, double cornerRadius,
                             const QPalette& palette);
    static void paintEdge(QPainter& painter, const QRectF& rect, double cornerRadius);
    // A floating window's 0.5 px outline: dark on a light ground, light on a dark one.
    static void paintWindowEdge(QPainter& painter, const QRectF& rect, double cornerRadius, const QPalette& palette);
    static QColor windowEdgeColor(const QPalette& palette);
    // Everything a surface that is a whole floating window draws, for windows that paint themselves
    // rather than hold a surface (the menus): the material's ground as it is chosen now, the window's
    // outline and the hairline edge.
    static void paintFloatingWindow(QPainter& painter, const QRectF& rect, VisualEffectMaterial material,
                                    double cornerRadius, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    VisualEffectMaterial material_;
    double cornerRadius_;
    bool windowEdge_ = false;
    QWidget* edge_;
};

} // namespace tw
