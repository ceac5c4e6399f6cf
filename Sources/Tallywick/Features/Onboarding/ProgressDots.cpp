// Drawing of the progress row from the page table's dots.
#include "Features/Onboarding/ProgressDots.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Onboarding/OnboardingPages.hpp"

#include <QAccessible>
#include <QPainter>

#include <cmath>

namespace tw {

namespace {

constexpr double spacing = 6;
constexpr double dotHeight = 6;

// Adds a gap after each dot and takes the last one off again: dots 6 and 18 wide give 12 + 24 =
// 36, less 6, so 30. An empty list gives 0 instead of a negative width.
double rowWidth(int step) {
    double width = 0;
    for (const OnboardingPages::Dot& dot : OnboardingPages::dots(step)) {
        width += dot.width + spacing;
    }
    return width > 0 ? width - spacing : 0;
}

} // namespace

ProgressDots::ProgressDots(int step, QWidget* parent)
    : QWidget(parent)
    , step_(step) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(OnboardingPages::progressLabel(step_)));
}

// The same step returns early, so assistive technologies hear no name change that did not happen.
void ProgressDots::setStep(int step) {
    if (step == step_) {
        return;
    }
    step_ = step;
    setAccessibleName(QString::fromStdString(OnboardingPages::progressLabel(step_)));
    // Sent after the new name is in place, so a listener that asks for the name on this event gets
    // the new one.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    // The width hint depends on the step and the size policy is fixed, so the layout has to read
    // the hint again.
    updateGeometry();
    update();
}

QSize ProgressDots::sizeHint() const {
    return {static_cast<int>(std::ceil(rowWidth(step_))), static_cast<int>(dotHeight)};
}

void ProgressDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the row vertically: a height of 10 puts the dots at 2.
    const double top = (height() - dotHeight) / 2;
    double x = 0;
    for (const OnboardingPages::Dot& dot : OnboardingPages::dots(step_)) {
        const QColor fill = dot.current ? Appearance::accentColor(palette()) : Tokens::Colors::track(palette());
        painter.fillPath(detail::Shapes::capsule(QRectF(x, top, dot.width, dotHeight)), fill);
        x += dot.width + spacing;
    }
}

} // namespace tw
