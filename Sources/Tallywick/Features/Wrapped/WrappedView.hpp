// A plain stand-in for the recap window's root view: the period's title and one line per account.
// The full recap view replaces this pair.
#pragma once

#include <QWidget>

namespace tw {

class AppModel;

class WrappedView : public QWidget {
    Q_OBJECT

public:
    explicit WrappedView(AppModel& model, QWidget* parent = nullptr);
    ~WrappedView() override;

private:
    AppModel& model_;
};

} // namespace tw
