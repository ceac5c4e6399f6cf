// The first-run walkthrough: a greeting, the side of the ledger to start with, a first account added
// without leaving it, and a last page pointing to the widget and to tags. The application shows it in
// its own window and calls `onFinish` when the user completes or skips it.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace tw {

class AppModel;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    OnboardingView(AppModel& model, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~OnboardingView() override;

private:
    struct Parts;

    QWidget* buildFooter();
    QWidget* buildPage(int step);
    QWidget* welcomePage();
    QWidget* chooseSidePage();
    QWidget* addAccountPage();
    QWidget* donePage();
    void goTo(int step);
    void pressMain();
    void pressReturn();
    void showFooter();
    void showDoneWording();

    AppModel& model_;
    std::function<void()> onFinish_;
    std::unique_ptr<Parts> parts_;
};

} // namespace tw
