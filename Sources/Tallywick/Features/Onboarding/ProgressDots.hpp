// The walkthrough's progress row: one capsule per page, the current one wide and in the accent
// colour. Assistive technologies read it as one element, "Step 2 of 4".
#pragma once

#include <QWidget>

namespace tw {

class ProgressDots : public QWidget {
    Q_OBJECT

public:
    explicit ProgressDots(int step, QWidget* parent = nullptr);

    void setStep(int step);
    int step() const { return step_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int step_;
};

} // namespace tw
