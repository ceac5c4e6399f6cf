// The first-run walkthrough: a greeting, the side of the ledger to start with, a first account added
// without leaving it, and a last page pointing to the widget and to tags. The application shows it in
// its own window and calls `onFinish` when the user completes or skips it.
#pragma once

#include "Features/Onboarding/OnboardingPages.hpp"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace tw {

class AppModel;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    OnboardingView(AppModel& model, std::function<void()> onFinish, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // What the last page's "Open Tallywick Widgets" does; the widget program's gallery by default.
    // Tests record it instead.
    void setOpenWidgetGallery(std::function<void()> open);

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

    QVBoxLayout* featureLines(OnboardingPages::Page page);

    AppModel& model_;
    std::function<void()> onFinish_;
    std::function<void()> openWidgetGallery_;
    std::unique_ptr<Parts> parts_;
};

} // namespace tw
