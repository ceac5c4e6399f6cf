// The provider's live activity inside an account card: a small dot that swells and fades while
// work runs, and one line of text. The pulse runs only while the row is on screen, the activity is
// live and the user has not asked to reduce motion.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Model/ProviderActivity.hpp"
#endif

class QSequentialAnimationGroup;
class QVariantAnimation;

namespace tw {

namespace detail {
class TokenLabel;
}

class ActivityRow : public QWidget {
    Q_OBJECT

public:
    explicit ActivityRow(const ProviderActivity& activity, QWidget* parent = nullptr);
    ~ActivityRow() override;

    // Updates in place; a change of `isActive` while shown starts or stops the pulse.
    void setActivity(const ProviderActivity& activity);

    bool isPulsing() const { return pulsing_; }
    // Whether the repeating swell is playing now.
    bool isPulseRunning() const;
    // The dot's scale and opacity as drawn now.
    double dotScale() const;
    double dotOpacity() const;
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Dot;

    void setPulsing(bool pulsing);
    void setPhase(double phase);

    ProviderActivity activity_;
    bool pulsing_ = false;
    // 0 at rest, 1 fully swollen.
    double phase_ = 0;
    Dot* dot_;
    detail::TokenLabel* label_;
    QSequentialAnimationGroup* pulse_;
    QVariantAnimation* settle_;
};

} // namespace tw
