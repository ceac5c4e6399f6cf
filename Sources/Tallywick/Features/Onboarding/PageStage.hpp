// The walkthrough's page area: it shows one page at a time, each filling it, and plays the change
// from one page to the next (the new page slides in from the trailing edge while fading in, the old
// one slides toward the leading edge while fading out), or swaps them at once without a motion.
#pragma once

#include "DesignSystem/Animator.hpp"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tw {

class PageStage : public QWidget {
    Q_OBJECT

public:
    explicit PageStage(QWidget* parent = nullptr);

    // Takes `page` over and shows it in place of the current one, which is deleted once it has left.
    // A change still under way ends first.
    void present(QWidget* page, const std::optional<Animation>& motion);

    QWidget* current() const { return current_; }
    // The page on its way out, while a change plays.
    QWidget* leaving() const { return leaving_; }
    bool isMoving() const { return animator_.isRunning(); }
    // For tests and the gallery: holds the change at `seconds` after its start, or ends it.
    void seek(double seconds) { animator_.seek(seconds); }
    void finish() { animator_.finish(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(double progress);
    void place();

    QPointer<QWidget> current_;
    QPointer<QWidget> leaving_;
    detail::Animator animator_;
    double progress_ = 1;
};

} // namespace tw
