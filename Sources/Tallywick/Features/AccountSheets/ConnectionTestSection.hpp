// The edit sheet's test section: a divider, then the progress line or the verdict with one row per
// strategy tried, then the provider's endpoint lines (selectable, at most two lines, shortened in the
// middle). Rebuilt from its content each time the sheet's state changes.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/ConnectionTestLines.hpp"
#endif

class QVBoxLayout;

namespace tw {

class ConnectionTestSection : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionTestSection(QWidget* parent = nullptr);

    void show(const detail::ConnectionTestLines& lines);
    const detail::ConnectionTestLines& lines() const { return lines_; }

private:
    QWidget* attemptRow(const FetchOutcome::Attempt& attempt);
    QWidget* endpointLine(const std::string& text);
    // The room an endpoint line has in the sheet, less the scroll bar.
    static constexpr int endpointWidth = 392;

    detail::ConnectionTestLines lines_;
    QVBoxLayout* stack_;
};

} // namespace tw
