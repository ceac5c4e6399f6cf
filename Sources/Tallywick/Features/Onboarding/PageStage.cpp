// Page changes: positions and opacities come from the page table's transition at each step of the
// motion; the opacity effects exist only while a change plays, so a page at rest draws directly.
#include "Features/Onboarding/PageStage.hpp"

#include "Features/Onboarding/OnboardingPages.hpp"

#include <QGraphicsOpacityEffect>

#include <cmath>

namespace tw {

namespace {

void setOpacity(QWidget* page, std::optional<double> opacity) {
    if (page == nullptr) {
        return;
    }
    if (!opacity) {
        page->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    effect->setOpacity(*opacity);
}

} // namespace

PageStage::PageStage(QWidget* parent)
    : QWidget(parent)
    , animator_(this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PageStage::present(QWidget* page, const std::optional<Animation>& motion) {
    animator_.finish();
    if (current_ == page) {
        return;
    }
    leaving_ = current_;
    current_ = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    progress_ = 0;
    animator_.run(motion, [this](double progress) { step(progress); });
}

void PageStage::step(double progress) {
    progress_ = progress;
    if (progress >= 1) {
        setOpacity(current_, std::nullopt);
        if (leaving_) {
            QWidget* gone = leaving_;
            leaving_ = nullptr;
            // Later, not now: the old page may be the caller on the stack (the form that finished).
            gone->hide();
            gone->deleteLater();
        }
        place();
        return;
    }
    const OnboardingPages::Transition at =
        OnboardingPages::transition(progress, width(), layoutDirection() == Qt::RightToLeft);
    setOpacity(current_, at.arrivingOpacity);
    setOpacity(leaving_, at.leavingOpacity);
    place();
}

void PageStage::place() {
    const OnboardingPages::Transition at =
        OnboardingPages::transition(progress_, width(), layoutDirection() == Qt::RightToLeft);
    if (current_) {
        current_->setGeometry(static_cast<int>(std::lround(at.arrivingX)), 0, width(), height());
    }
    if (leaving_) {
        leaving_->setGeometry(static_cast<int>(std::lround(at.leavingX)), 0, width(), height());
    }
}

void PageStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

} // namespace tw
