// One account's card at the head of its detail view: who the account is and its headline figure,
// how much of a limit is used, a one-line summary, when the quota resets, live activity, the
// burn-rate outlook, extra quota windows, the spend panel for the chosen window, and notices that
// say what to do after a failure. It takes plain values and callbacks and never reaches the
// application model itself. It lives as long as its view and is updated in place, so the spend
// panel's own choices and the activity pulse survive a republish.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Config/SpendWindow.hpp"
#include "Features/PopoverView/AccountCardModel.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"
#endif

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tw {

class ActivityRow;
class ExtraWindowRow;
class LoadingRedaction;
class Pill;
class ProviderDot;
class RollingNumber;
class SpendPanel;
class UsageBar;

namespace detail {
class TokenLabel;
}

class AccountCard : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        AccountState state;
        // The reading is older than the staleness threshold (the builder decides).
        bool stale = false;
        bool relativeResets = true;
        std::function<void()> onRefresh;
        std::function<void()> onFix;
        std::function<void()> onOpenDashboard;
        std::function<void()> onGrantAccess;
        int64_t windowDays = 30;
        std::optional<DateInterval> windowInterval;
        SpendWindow selectedWindow = SpendWindow::month();
        std::function<void(const SpendWindow&)> onSelectWindow;
        bool isChangingWindow = false;
    };

    explicit AccountCard(Inputs inputs, QWidget* parent = nullptr);
    ~AccountCard() override;

    // Redraws every figure from new inputs, keeping the widgets (and their own state) in place.
    void setInputs(Inputs inputs);

    const AccountCardModel& model() const { return model_; }
    // Parts for tests and the gallery; null while hidden or never built.
    SpendPanel* spendPanel() const;
    LoadingRedaction* spendLoading() const { return spendLoading_; }
    ActivityRow* activityRow() const;
    std::vector<ExtraWindowRow*> extraWindowRows() const;
    QAbstractButton* dashboardButton() const;
    QPushButton* errorButton() const;
    QPushButton* grantButton() const;
    QWidget* errorRow() const { return errorRow_; }
    QWidget* approvalRow() const { return approvalRow_; }
    Pill* stalePill() const { return stalePill_; }
    QString headlineText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class TitleLine;

    void buildTitleRow(QVBoxLayout* stack);
    void buildDetailRow(QVBoxLayout* stack);
    void buildNoticeRows(QVBoxLayout* stack);
    void bindTitleRow();
    void bindDetails();
    void bindExtraWindows();
    void bindSpendPanel();
    void bindNotices();
    QColor headlineColor(const QPalette& palette) const;

    Inputs inputs_;
    AccountCardModel model_;

    QHBoxLayout* titleLayout_ = nullptr;
    ProviderDot* dot_ = nullptr;
    uint32_t dotHex_ = 0;
    std::string dotProvider_;
    TitleLine* titleLine_ = nullptr;
    Pill* stalePill_ = nullptr;
    RollingNumber* headline_ = nullptr;
    UsageBar* bar_ = nullptr;
    detail::TokenLabel* detail_ = nullptr;
    detail::TokenLabel* reset_ = nullptr;
    ActivityRow* activity_ = nullptr;
    detail::TokenLabel* projection_ = nullptr;
    QWidget* extraBox_ = nullptr;
    QVBoxLayout* extraLayout_ = nullptr;
    std::map<std::string, ExtraWindowRow*> extraRows_;
    std::vector<ExtraWindowRow*> extraOrder_;
    SpendPanel* spendPanel_ = nullptr;
    LoadingRedaction* spendLoading_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QWidget* errorRow_ = nullptr;
    detail::TokenLabel* errorText_ = nullptr;
    QPushButton* errorButton_ = nullptr;
    QWidget* approvalRow_ = nullptr;
    QPushButton* grantButton_ = nullptr;
};

} // namespace tw
