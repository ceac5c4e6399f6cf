// The lower half of an account card: how much was spent, earned or visited over the spend window.
// A window pill, the headline cells, a day chart, the provider's extra metrics (any one of which can
// be charted in place of the headline series) and a footnote naming the source. The panel lives as
// long as its card and is updated in place, so the charted metric survives a refresh; when a refresh
// drops that metric the headline is charted until the metric comes back.
#pragma once

#include <QColor>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Config/SpendWindow.hpp"
#include "Features/PopoverView/SpendPanelModel.hpp"
#include "Providers/LedgerSide.hpp"
#include "Support/Model/SpendSummary.hpp"
#endif

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QVBoxLayout;

namespace tw {

class CostSparkline;
class MetricCell;
class WindowPill;

namespace detail {
class Animator;
class TokenLabel;
} // namespace detail

class SpendPanel : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        SpendSummary spend;
        QColor accent;
        LedgerSide side = LedgerSide::cost;
        // Without it the pill row is left out.
        std::function<void(const SpendWindow&)> onSelectWindow;
        SpendWindow selectedWindow = SpendWindow::month();
    };

    explicit SpendPanel(Inputs inputs, QWidget* parent = nullptr);
    ~SpendPanel() override;

    void setInputs(Inputs inputs);

    const std::optional<std::string>& chartedMetricID() const { return chartedMetricID_; }
    const SpendPanelModel& model() const { return model_; }
    // Parts for tests and the gallery: absent parts are null or empty.
    WindowPill* pill() const;
    CostSparkline* sparkline() const { return sparkline_; }
    std::vector<QAbstractButton*> metricButtons() const;
    std::vector<MetricCell*> cells() const { return cells_; }
    // A newly charted series is fading in.
    bool isChartFading() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    class MetricRowButton;

    void refresh();
    void rebuildCells();
    void rebuildChart();
    void rebuildRows();
    void press(const std::string& id);
    void fadeIn(CostSparkline* chart);

    Inputs inputs_;
    SpendPanelModel model_;
    std::optional<std::string> chartedMetricID_;
    bool fadeNextChart_ = false;
    detail::Animator* chartFade_;

    QWidget* pillRow_ = nullptr;
    WindowPill* pill_ = nullptr;
    QVBoxLayout* cellRows_ = nullptr;
    QWidget* cellsBox_ = nullptr;
    std::vector<MetricCell*> cells_;
    std::vector<std::vector<SpendPanelModel::Cell>> shownCells_;
    QWidget* chartBox_ = nullptr;
    QGridLayout* chartLayout_ = nullptr;
    CostSparkline* sparkline_ = nullptr;
    std::optional<SpendPanelModel::Chart> shownChart_;
    detail::TokenLabel* chartLabel_ = nullptr;
    detail::TokenLabel* breakdownHeader_ = nullptr;
    QWidget* breakdownFrame_ = nullptr;
    QWidget* breakdown_ = nullptr;
    std::vector<MetricRowButton*> rows_;
    detail::TokenLabel* topLabel_ = nullptr;
    detail::TokenLabel* footnote_ = nullptr;
};

} // namespace tw
