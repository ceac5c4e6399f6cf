// Activity row: the dot's pulse is a repeating pair of 0.9 s ease-in-out halves (swell, then
// return); leaving the pulse eases back to rest, at once under Reduce Motion.
#include "Features/PopoverView/ActivityRow.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "AppKit/Appearance.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/ActivityRowModel.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <cmath>

namespace tw {
namespace {

// Shows the activity's text beside a dot whose motion comes from a single number, the phase. Two
// animations write that phase: a looping pulse and a short settle back to rest. Both are started
// only in setPulsing, which stops the settle first so that they never compete. The dot keeps no
// drawing state and reads activity, scale and opacity from the row at each paint. Showing and
// hiding the row begin and end the motion, and setActivity changes it only while the row is
// visible.
constexpr double dotSize = 6;
constexpr double swollenScale = 1.45;
constexpr double swollenOpacity = 0.55;
constexpr int halfPulseMs = 900;
constexpr int settleMs = 250;

QColor activeGreen(const QPalette& palette) {
    return Appearance::isDark(palette) ? QColor::fromRgbF(0.19f, 0.82f, 0.35f) : QColor::fromRgbF(0.2f, 0.78f, 0.35f);
}

QVariantAnimation* half(QObject* parent, double from, double to) {
    auto* animation = new QVariantAnimation(parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(halfPulseMs);
    animation->setEasingCurve(QEasingCurve::InOutSine);
    return animation;
}

} // namespace

class ActivityRow::Dot : public QWidget {
public:
    explicit Dot(ActivityRow* row)
        : QWidget(row)
        , row_(row) {
        // Room for the swollen dot, so the pulse never clips.
        const int side = static_cast<int>(std::ceil(dotSize * swollenScale)) + 2;
        // 6 times 1.45 is 8.7, rounded up to 9, plus 2: an 11 px square, leaving just over 1 px
        // around the dot at its largest.
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor base = row_->activity_.isActive
                                ? activeGreen(palette())
                                : Tokens::Colors::withOpacity(Tokens::Colors::tertiaryText(palette()), 0.5);
        painter.setBrush(Tokens::Colors::withOpacity(base, row_->dotOpacity()));
        const double diameter = dotSize * row_->dotScale();
        const QPointF centre(width() / 2.0, height() / 2.0);
        painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    }

private:
    ActivityRow* row_;
};

ActivityRow::ActivityRow(const ProviderActivity& activity, QWidget* parent)
    : QWidget(parent)
    , activity_(activity)
    , dot_(new Dot(this))
    , label_(new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText))
    , pulse_(new QSequentialAnimationGroup(this))
    , settle_(new QVariantAnimation(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Tokens::Space::small) - 2);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    // The second half ends at the phase where the first begins, so the 1.8 s cycle repeats without
    // a jump. The group runs the halves in the order they are added.
    for (QVariantAnimation* step : {half(pulse_, 0.0, 1.0), half(pulse_, 1.0, 0.0)}) {
        connect(step, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
        pulse_->addAnimation(step);
    }
    // A loop count of -1 repeats until stop() is called.
    pulse_->setLoopCount(-1);
    settle_->setDuration(settleMs);
    settle_->setEasingCurve(QEasingCurve::InOutQuad);
    // Only the end is fixed here; setPulsing supplies the start from the phase at that moment.
    settle_->setEndValue(0.0);
    connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
    // `activity_` already holds this value, so no change is seen and this call only fills in the
    // text and its colour. The pulse waits for showEvent.
    setActivity(activity);
}

ActivityRow::~ActivityRow() = default;

void ActivityRow::setActivity(const ProviderActivity& activity) {
    // Must be compared before the next line overwrites the old activity.
    const bool changed = activity.isActive != activity_.isActive;
    activity_ = activity;
    const ActivityRowModel model = ActivityRowModel::make(activity_);
    label_->setText(QString::fromStdString(model.text));
    label_->setColorRole(model.isActive ? detail::TokenLabel::ColorRole(Tokens::Colors::primary)
                                        : detail::TokenLabel::ColorRole(Tokens::Colors::tertiaryText));
    setAccessibleName(QString::fromStdString(model.text));
    // A hidden row needs no call here, as showEvent decides again from the stored activity.
    if (changed && isVisible()) {
        setPulsing(ActivityRowModel::pulsesAfterChange(activity_.isActive, AccessibilitySettings::reduceMotion()));
    }
    // The dot's colour depends on the activity, and without a running animation nothing else would
    // repaint it.
    dot_->update();
}

bool ActivityRow::isPulseRunning() const {
    return pulse_->state() == QAbstractAnimation::Running;
}

double ActivityRow::dotScale() const {
    // Phase 0.5 gives a scale of 1.225, and an opacity of 0.775 in dotOpacity.
    return 1.0 + (swollenScale - 1.0) * phase_;
}

double ActivityRow::dotOpacity() const {
    return 1.0 - (1.0 - swollenOpacity) * phase_;
}

QString ActivityRow::text() const {
    return label_->text();
}

void ActivityRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setPulsing(ActivityRowModel::pulsesOnAppear(activity_.isActive, AccessibilitySettings::reduceMotion()));
}

void ActivityRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // This may start the settle from the middle of a swell, which is why the settle is stopped
    // after this call and not before it.
    setPulsing(false);
    // Off screen nothing needs to ease back: the next showing starts from rest.
    settle_->stop();
    setPhase(0);
}

void ActivityRow::setPulsing(bool pulsing) {
    // A repeated request to stop returns here and leaves a running settle undisturbed. A repeated
    // request to pulse returns only if the pulse is really playing.
    if (pulsing == pulsing_ && (pulsing ? isPulseRunning() : true)) {
        return;
    }
    pulsing_ = pulsing;
    settle_->stop();
    if (pulsing_ && activity_.isActive) {
        pulse_->start();
        return;
    }
    pulse_->stop();
    // At rest there is nothing to ease, and Reduce Motion calls for the jump.
    if (AccessibilitySettings::reduceMotion() || phase_ == 0) {
        setPhase(0);
        return;
    }
    // Easing starts from wherever the pulse stopped: at phase 0.6 the dot shrinks from scale 1.27
    // to 1 within 250 ms.
    settle_->setStartValue(phase_);
    settle_->start();
}

void ActivityRow::setPhase(double phase) {
    phase_ = phase;
    dot_->update();
}

} // namespace tw
