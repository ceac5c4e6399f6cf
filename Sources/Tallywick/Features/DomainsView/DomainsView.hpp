// The domain expiry board: a row for every registrar account whose domains could not be read or
// whose last refresh failed, a filter field from nine domains, the domains due within 30 days, the
// later ones, the acknowledged ones folded away, and a line when a query finds nothing. It reads only
// the board handed to it; acknowledging and fixing go back through the two callbacks. The caller
// supplies the scrolling; only the rows on screen are built.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Model/DomainBoard.hpp"
#endif

#include <functional>
#include <memory>

class QLineEdit;

namespace tw {

namespace detail {
class DomainsBoardModel;
}

class DomainsView : public QWidget {
    Q_OBJECT

public:
    // `onAcknowledge(domain, true)` asks to stop warning about a domain, `false` to warn again.
    DomainsView(DomainBoard board, std::function<void()> onFix,
                std::function<void(const DomainRecord&, bool)> onAcknowledge, QWidget* parent = nullptr);
    ~DomainsView() override;

    // A republished board updates the view in place: the query, the fold and hovered rows stay.
    void setBoard(DomainBoard board);

    // The filter's text as typed; it stays in force while the field hides.
    QString query() const;
    bool showsAcknowledged() const;
    // What the acknowledged header does: fold or unfold the acknowledged list.
    void toggleAcknowledged();
    QLineEdit* filterField() const;
    const detail::DomainsBoardModel& model() const;

private:
    void apply();
    void applyProblems();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace tw
