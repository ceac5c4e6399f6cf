// The calendar with which the user picks the spend window as a fixed range of whole days. The
// compact form (one month) stands in the spend-window menu; the full form adds a column of preset
// windows and shows two months. It writes nothing itself: the chosen window goes to `onPick`, and
// what happens to the picker afterwards is the caller's business. "Apply" is the default action,
// so Return triggers it; "Cancel" only calls `onCancel`.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
struct Date;
class SpendWindow;
class DateRangePickerModel;
class MonthGrid;

class DateRangePicker : public QWidget {
    Q_OBJECT

public:
    // The opening step runs here, before the picker is first drawn: it places the months and seeds
    // the selection from `current`.
    DateRangePicker(const SpendWindow& current, bool compact, Date now, std::function<void(const SpendWindow&)> onPick,
                    std::function<void()> onCancel, QWidget* parent = nullptr);
    ~DateRangePicker() override;

    const DateRangePickerModel& model() const { return *model_; }

    // The parts tests and the gallery reach.
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }
    QAbstractButton* earlierButton() const { return earlier_; }
    QAbstractButton* laterButton() const { return later_; }
    QLabel* summaryLabel() const { return summary_; }
    const std::vector<MonthGrid*>& grids() const { return grids_; }
    // The preset column's buttons; none in the compact form.
    const std::vector<QAbstractButton*>& presetButtons() const { return presets_; }

private:
    QWidget* buildPresetColumn();
    QWidget* buildCalendarSection();
    void tap(Date day);
    void hover(const std::optional<Date>& day);
    void applyRange();
    void refresh();

    std::unique_ptr<DateRangePickerModel> model_;
    std::function<void(const SpendWindow&)> onPick_;
    std::function<void()> onCancel_;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QAbstractButton* earlier_ = nullptr;
    QAbstractButton* later_ = nullptr;
    QLabel* summary_ = nullptr;
    std::vector<MonthGrid*> grids_;
    std::vector<QAbstractButton*> presets_;
};

} // namespace tw
