// Today's takings hour by hour: 24 bars over a faint band of the hours still to come, with a marker
// at the current hour and the labels 00, 12 and 23 under it. The current hour is read when the chart
// is shown and then every five minutes while it stays on screen; the timer stops when it hides.
#pragma once

#include <QTimer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Foundation/Date.hpp"
#endif

#include <functional>
#include <vector>

namespace tw {

class HourlyChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int redrawInterval = 300 * 1000;
    static constexpr const char* accessibleLabel = "Takings by hour today";

    explicit HourlyChart(std::vector<double> hours, QWidget* parent = nullptr);

    void setHours(std::vector<double> hours);
    const std::vector<double>& hours() const { return hours_; }
    // The source of the timeline's time (tests and scenes pin it); the current moment by default.
    void setClock(std::function<Date()> clock);
    // 0-23, of the timeline's latest time on the application's calendar.
    int currentHour() const { return currentHour_; }
    bool isTicking() const { return timer_.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    // The timeline's periodic step: takes the time again and redraws.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double axisHeight() const;

    std::vector<double> hours_;
    std::function<Date()> clock_;
    int currentHour_ = 0;
    QTimer timer_;
};

} // namespace tw
