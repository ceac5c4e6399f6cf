// Glass surface painting. The edge lives in a mouse-transparent child kept above the content.
#include "DesignSystem/GlassSurface.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "AppKit/Appearance.hpp"
#include "DesignSystem/GlassSnapshot.hpp"
#include "DesignSystem/Shapes.hpp"

#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {
namespace {

// This system has no glass material: every surface takes the material branch.
constexpr bool systemHasGlass = false;

// Paints a rounded ground in the surface itself and its outline in a child widget stacked over the
// content, since a parent's painting lies beneath its children. The child holds no look of its
// own: it reads the radius and the window-edge switch from the surface at each paint, so the
// setters must ask it to repaint. paintFloatingWindow() draws ground and outlines in one pass for
// callers that have only a painter.
class Edge final : public QWidget {
public:
    Edge(GlassSurface* surface)
        : QWidget(surface)
        , surface_(surface) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The edge covers the whole surface, so Qt must not erase a background here, or the
        // content would vanish behind it.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The window outline goes first, so the faint light stroke that follows lies on top of it.
        if (surface_->isWindowEdge()) {
            GlassSurface::paintWindowEdge(painter, rect(), surface_->cornerRadius(), palette());
        }
        GlassSurface::paintEdge(painter, rect(), surface_->cornerRadius());
    }

private:
    GlassSurface* surface_;
};

} // namespace

GlassSurface::GlassSurface(VisualEffectMaterial material, double cornerRadius, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , material_(material)
    , cornerRadius_(cornerRadius)
    , edge_(nullptr) {
    // edge_ is still null while the content is added and while the edge itself is constructed, and
    // childEvent() relies on that to skip both.
    if (content != nullptr) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    edge_ = new Edge(this);
    edge_->raise();
}

GlassSurface::Ground GlassSurface::groundFor(bool hasGlass, VisualEffectMaterial material, bool snapshotting,
                                             bool reduceTransparency) {
    // Only a popover on a system with glass can get the glass ground, and snapshotting outranks
    // it. Reduced transparency matters in this branch alone; it drops the popover to the visual
    // effect ground below.
    if (hasGlass && material == VisualEffectMaterial::popover) {
        if (snapshotting) {
            return Ground::snapshotGround;
        }
        if (!reduceTransparency) {
            return Ground::glass;
        }
    }
    return snapshotting ? Ground::snapshotGround : Ground::visualEffect;
}

void GlassSurface::paintSurface(QPainter& painter, const QRectF& rect, Ground ground, double cornerRadius,
                                const QPalette& palette) {
    // The clip and the blend mode set below must not reach the strokes that callers draw next with
    // the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(detail::Shapes::rounded(rect, cornerRadius));
    // Without a compositor's blur, the material is the window colour itself.
    painter.fillRect(rect, ground == Ground::snapshotGround ? GlassSnapshot::snapshotGround(palette)
                                                            : palette.color(QPalette::Active, QPalette::Window));
    // A vertical sheen: white at the top, nearly gone halfway down, turning to a trace of black at
    // the bottom.
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    sheen.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, 0.10f));
    sheen.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.02f));
    sheen.setColorAt(1.0, QColor::fromRgbF(0, 0, 0, 0.04f));
    // Overlay lightens or darkens the ground already there, so it is set only after the ground has
    // been filled in the normal mode.
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    painter.fillRect(rect, sheen);
    painter.restore();
}

void GlassSurface::paintEdge(QPainter& painter, const QRectF& rect, double cornerRadius) {
    detail::Shapes::innerStroke(painter, rect, cornerRadius, 0.5, QColor::fromRgbF(1, 1, 1, 0.08f));
}

QColor GlassSurface::windowEdgeColor(const QPalette& palette) {
    // Strong enough to hold the window apart from a ground of the same grey, as the platform's own
    // popover outline does.
    return Appearance::isDark(palette) ? QColor::fromRgbF(1, 1, 1, 0.28f) : QColor::fromRgbF(0, 0, 0, 0.30f);
}

void GlassSurface::paintWindowEdge(QPainter& painter, const QRectF& rect, double cornerRadius,
                                   const QPalette& palette) {
    detail::Shapes::innerStroke(painter, rect, cornerRadius, 0.5, windowEdgeColor(palette));
}

namespace {

GlassSurface::Ground currentGround(VisualEffectMaterial material) {
    // With systemHasGlass false, this yields either the snapshot ground or the visual effect
    // ground, whatever the transparency setting.
    return GlassSurface::groundFor(systemHasGlass, material, GlassSnapshot::isSnapshotting(),
                                   AccessibilitySettings::reduceTransparency());
}

} // namespace

void GlassSurface::paintFloatingWindow(QPainter& painter, const QRectF& rect, VisualEffectMaterial material,
                                       double cornerRadius, const QPalette& palette) {
    paintSurface(painter, rect, currentGround(material), cornerRadius, palette);
    paintWindowEdge(painter, rect, cornerRadius, palette);
    paintEdge(painter, rect, cornerRadius);
}

void GlassSurface::setCornerRadius(double radius) {
    if (radius != cornerRadius_) {
        cornerRadius_ = radius;
        // The radius shapes both the clipped ground and the strokes, so both widgets repaint.
        update();
        edge_->update();
    }
}

void GlassSurface::setWindowEdge(bool on) {
    if (on != windowEdge_) {
        windowEdge_ = on;
        // The switch affects only the outline, so the ground is not repainted.
        edge_->update();
    }
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, rect(), currentGround(material_), cornerRadius_, palette());
}

void GlassSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The edge is in no layout, so its size has to follow the surface by hand.
    edge_->setGeometry(rect());
}

void GlassSurface::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Content added later must stay beneath the edge.
    if (event->type() == QEvent::ChildAdded && edge_ != nullptr && event->child() != edge_) {
        // Raising only reorders the children and adds none, so this does not trigger itself.
        edge_->raise();
    }
}

} // namespace tw
