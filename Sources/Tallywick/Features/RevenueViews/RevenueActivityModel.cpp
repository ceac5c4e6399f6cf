// The today block's texts and colours.
#include "Features/RevenueViews/RevenueActivityModel.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {

// Turns a board into the today block's amount, its comparison and the choice to draw the chart.
// Nothing is kept between calls; each answer comes from the board passed in.
std::string RevenueActivityModel::todayAmount(const RevenueBoard& board) {
    return Formatting::amount(board.today, board.currency);
}

std::optional<RevenueActivityModel::Change> RevenueActivityModel::change(const RevenueBoard& board) {
    const std::optional<double> change = board.change();
    if (!change || !std::isfinite(*change)) {
        return std::nullopt;
    }
    const bool up = *change >= 0;
    Change out;
    out.symbol = up ? "arrow.up.right" : "arrow.down.right";
    // The change is a fraction, so -0.12 reads 12%; the sign is dropped because the arrow carries
    // it.
    out.text = NumberText::integer(roundHalfAwayInt64(std::fabs(*change) * 100)) + "%";
    out.tint = up ? RevenueTint::success : RevenueTint::error;
    return out;
}

bool RevenueActivityModel::showsChart(const RevenueBoard& board) {
    return board.hourly && board.hourly->size() == 24;
}

} // namespace tw
