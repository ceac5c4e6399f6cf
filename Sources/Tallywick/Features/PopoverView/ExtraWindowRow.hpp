// One extra quota window inside an account card (a weekly window beside the session, say): its
// title, a thin usage bar, the used share or amount, and when it resets as the row's tooltip.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/PopoverView/ExtraWindowRowModel.hpp"
#include "Support/Model/NamedWindow.hpp"
#endif

namespace tw {

class UsageBar;

namespace detail {
class TokenLabel;
}

class ExtraWindowRow : public QWidget {
    Q_OBJECT

public:
    // `relativeResets` is the card's preference; the tooltip stays relative either way (see the model).
    ExtraWindowRow(const NamedWindow& window, bool relativeResets, QWidget* parent = nullptr);

    void setWindow(const NamedWindow& window, bool relativeResets);
    const ExtraWindowRowModel& model() const { return model_; }
    UsageBar* bar() const { return bar_; }

private:
    ExtraWindowRowModel model_;
    detail::TokenLabel* title_;
    UsageBar* bar_;
    detail::TokenLabel* value_;
};

} // namespace tw
