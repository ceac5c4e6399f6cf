// One month of the date-range picker: its title, the weekday initials and a button per day, 28 by
// 26 px each with no gap between the cells of a row, so the days of a range join into one band.
// The grid keeps no selection rules of its own: it draws what the picker gives it and reports
// clicks and the pointer entering and leaving enabled days.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
struct Date;
struct DayRange;
class Calendar;

class MonthGrid : public QWidget {
    Q_OBJECT

public:
    MonthGrid(std::function<void(Date)> onTap, std::function<void(std::optional<Date>)> onHover,
              QWidget* parent = nullptr);
    ~MonthGrid() override;

    // Rebuilds the days for the month containing `month`; nothing happens while the month is the same.
    void setMonth(Date month, const Calendar& calendar);
    // Redraws every day for the picker's pending range; days after `latest` take no input.
    void setSelection(const std::optional<DayRange>& selection, Date today, Date latest);

    QString title() const;
    QStringList weekdayHeader() const;
    // The day buttons in order, and how many rows of days the month has.
    std::vector<QAbstractButton*> dayButtons() const;
    int rowCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tw
