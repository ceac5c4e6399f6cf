// Menu building: 6 px around the rows, 190 px wide, 4 px of space either side of the divider.
#include "DesignSystem/SpendWindow/WindowMenu.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/SpendWindow/PresetRow.hpp"
#include "DesignSystem/SpendWindow/WindowMenuModel.hpp"
#include "Foundation/Calendar.hpp"

#include <QVBoxLayout>

#include <utility>

namespace tw {

WindowMenu::WindowMenu(const SpendWindow& current, const std::vector<SpendWindow>& presets,
                       std::function<void(const SpendWindow&)> onPick, QWidget* parent)
    : QWidget(parent)
    , current_(std::make_unique<SpendWindow>(current))
    , onPick_(std::move(onPick)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    list_ = new QWidget;
    list_->setFixedWidth(190);
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    for (const auto& row : WindowMenuModel::presetRows(current, presets, Date::now(), Calendar::tallywick())) {
        auto* button = new PresetRow(QString::fromStdString(row.title), row.isOn, [this, window = row.window] {
            if (onPick_) {
                onPick_(window);
            }
        });
        column->addWidget(button);
        rows_.push_back(button);
    }
    column->addSpacing(4);
    column->addWidget(new detail::Divider(Qt::Horizontal));
    column->addSpacing(4);
    auto* custom =
        new PresetRow(QString::fromUtf8(WindowMenuModel::customRangeTitle), false, [this] { setCustom(true); });
    column->addWidget(custom);
    rows_.push_back(custom);
    root->addWidget(list_);
}

WindowMenu::~WindowMenu() = default;

void WindowMenu::setCustom(bool custom) {
    if (custom == isCustom()) {
        return;
    }
    if (custom) {
        // A fresh picker each time: no anchor, no hovered day, the months at today.
        picker_ = new DateRangePicker(
            *current_, true, Date::now(),
            [this](const SpendWindow& window) {
                if (onPick_) {
                    onPick_(window);
                }
            },
            [this] { setCustom(false); });
        list_->hide();
        layout()->addWidget(picker_);
        return;
    }
    // The picker's own Cancel is still being handled; it goes once that is over.
    layout()->removeWidget(picker_);
    picker_->hide();
    picker_->deleteLater();
    picker_ = nullptr;
    list_->show();
}

} // namespace tw
