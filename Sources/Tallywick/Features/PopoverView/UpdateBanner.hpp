// The strip under the popover's header while a newer build is on offer: "Tallywick 1.2 is
// available" and a "Download" button that hands the download address to the browser. Only an https
// address is ever handed on; for any other the button does not show.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Diagnostics/AvailableUpdate.hpp"
#endif

#include <functional>
#include <optional>

class QLabel;

namespace tw {

class URL;

namespace detail {
class TextButton;
} // namespace detail

class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    // `open` shows an address in the browser; the application's opener unless a test gives its own.
    explicit UpdateBanner(std::function<bool(const URL&)> open = {}, QWidget* parent = nullptr);

    void setUpdate(const std::optional<AvailableUpdate>& update);
    QLabel* message() const { return message_; }
    detail::TextButton* download() const { return download_; }

private:
    std::function<bool(const URL&)> open_;
    std::optional<AvailableUpdate> update_;
    QLabel* message_;
    detail::TextButton* download_;
};

} // namespace tw
