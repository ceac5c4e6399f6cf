// Scenes of the domain views: the board with its field, both sections and the acknowledged domains
// folded, then unfolded; registrar problems above the lists; a query that finds nothing; a portfolio of 5,000
// domains in a scroll area; and the overview's domains row with a date, a key to fix and no dates.
// Every scene is built on Thursday 18 September 2025 at noon in London.
#include "Scenes/Scenes.hpp"

#include "Features/DomainsView/DomainsSummaryRow.hpp"
#include "Features/DomainsView/DomainsView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"
#include "Providers/LedgerSide.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainRecord.hpp"

#include <QLineEdit>
#include <QScrollArea>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw::gallery {
namespace {

// The popover's content width inside its margins.
constexpr int boardWidth = 336;

// Both overrides last only until build returns, so whatever depends on the date or zone must be
// worked out while the widget is being constructed. That is why callers create the accounts inside
// the function they pass, not before it.
QWidget* pinned(const std::function<QWidget*()>& build) {
    TimeZone::ScopedOverride zone("Europe/London");
    Clock::ScopedOverride clock(galleryNow());
    return build();
}

// Counts the expiry from the gallery's fixed now, so the days left stay the same whenever the
// gallery runs. Negative days mean already expired: -9 from 18 September gives 9 September.
// Without days the record has no expiry date at all.
DomainRecord domain(const char* name, std::optional<int> days, bool autoRenew = false) {
    std::optional<Date> expiry;
    if (days) {
        expiry = Calendar::tallywick().dateByAdding(Calendar::Component::day, *days, galleryNow());
    }
    return DomainRecord(name, expiry, autoRenew);
}

// Covers three states: with read false there is no snapshot, as before a first successful read;
// with read true and nullopt there is a snapshot without domains; otherwise the snapshot carries
// the list.
AccountState registrar(int n, const char* label, std::optional<std::vector<DomainRecord>> domains, bool read = true) {
    AccountState state;
    // A UUID's text is 36 characters, plus the terminating zero. The number is padded to 12
    // digits, so each small non-negative n gives a valid, distinct id, and the dereference below
    // relies on that.
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    state.account.id = *UUID::fromString(id);
    state.account.label = label;
    state.descriptor.id = ProviderID::godaddy;
    state.descriptor.ledgerSide = LedgerSide::domains;
    state.descriptor.accentHex = 0x1BDBDB;
    if (read) {
        UsageSnapshot snapshot;
        snapshot.accountID = state.account.id;
        snapshot.domains = std::move(domains);
        state.snapshot = std::move(snapshot);
    }
    return state;
}

// Changes only the error fields and keeps any snapshot, so an account can report a problem and
// still list the domains from an earlier read.
AccountState failing(AccountState state, const char* message, bool needsUserAction) {
    state.errorMessage = message;
    state.needsUserAction = needsUserAction;
    return state;
}

// Twelve domains of two registrars, two of them acknowledged.
std::vector<AccountState> portfolio() {
    return {
        registrar(1, "Harbour Names",
                  std::vector{domain("oldharbor.net", -9), domain("tallyshop.co.uk", 4, true),
                              domain("quietlane.io", 12), domain("a-very-long-campaign-name-for-spring.store", 27),
                              domain("orvane.com", 96, true), domain("orvane.dev", 210, true)}),
        registrar(2, "Northgate Registry",
                  std::vector{domain("ledgerline.app", 2), domain("kettle.works", 31), domain("pinecone.studio", 58),
                              domain("tallywick.org", 365, true), domain("harbourlights.net", std::nullopt),
                              domain("moss.garden", 140)}),
    };
}

// Rebuilds the two records with the same name and days as in portfolio so that their keys match.
// If either entry changes there, change it here too, or the domain may no longer count as
// acknowledged.
std::set<std::string> acknowledged() {
    return {domain("oldharbor.net", -9).acknowledgementKey(), domain("moss.garden", 140).acknowledgementKey()};
}

// Both callbacks do nothing, because a still scene has no one to act on them.
DomainsView* board(DomainBoard value) {
    return new DomainsView(
        std::move(value), [] {}, [](const DomainRecord&, bool) {});
}

QWidget* scrolled(QWidget* content, int height) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content take the viewport's width; with the horizontal bar off, anything wider
    // would be out of reach. The area takes ownership of the content.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->setFixedHeight(height);
    return area;
}

void boards(SceneList& list) {
    list.add(
        "DomainsView", "board", [] { return pinned([] { return board(DomainBoard(portfolio(), acknowledged())); }); },
        boardWidth);
    list.add(
        "DomainsView", "acknowledgedOpen",
        [] {
            return pinned([] {
                auto* view = board(DomainBoard(portfolio(), acknowledged()));
                // The acknowledged section starts folded, so a single toggle opens it.
                view->toggleAcknowledged();
                return view;
            });
        },
        boardWidth);
    list.add(
        "DomainsView", "problems",
        [] {
            return pinned([] {
                // One account for each kind of trouble: a rejected key with nothing read, a
                // passing failure that needs no action, an account not read yet and without an
                // error, and a failure that still has domains to list.
                const std::vector<AccountState> states = {
                    failing(registrar(3, "Porkbun", std::nullopt, false),
                            "The registrar rejected the API key. Paste a new key in Settings.", true),
                    failing(registrar(4, "Cloud Registrar", std::nullopt), "Rate limited; trying again in 10 minutes.",
                            false),
                    registrar(5, "Namecheap", std::nullopt, false),
                    failing(registrar(2, "Northgate Registry",
                                      std::vector{domain("ledgerline.app", 2), domain("kettle.works", 31, true)}),
                            "The key lacks the domains permission.", true),
                };
                return board(DomainBoard(states, {}));
            });
        },
        boardWidth);
    list.add(
        "DomainsView", "noMatch",
        [] {
            return pinned([] {
                auto* view = board(DomainBoard(portfolio(), acknowledged()));
                // Even without the surrounding spaces this finds nothing: tallyshop.co.uk contains
                // "shop." but no name contains "shop.fr".
                view->filterField()->setText(QStringLiteral("  shop.fr "));
                return view;
            });
        },
        boardWidth);
    list.add(
        "DomainsView", "many",
        [] {
            return pinned([] {
                std::vector<AccountState> states;
                std::set<std::string> keys;
                for (int r = 0; r < 20; ++r) {
                    std::vector<DomainRecord> domains;
                    for (int d = 0; d < 250; ++d) {
                        // Numbers the domains across all registrars from 0 to 4999, so names don't
                        // repeat: registrar 3, domain 10 is 760.
                        const int n = r * 250 + d;
                        char name[40];
                        std::snprintf(name, sizeof name, "brand%04d.com", n);
                        // Scatters the expiries in a repeatable way between -20 and 709 days. For
                        // n = 1, 7919 % 730 is 619, less 20 is 599 days; n = 0 gives -20, already
                        // expired. The largest product, about 39.6 million, fits an int.
                        domains.push_back(domain(name, n * 7919 % 730 - 20, n % 3 == 0));
                        // Every twentieth domain is acknowledged, 250 in all, so the folded
                        // section is long too.
                        if (n % 20 == 0) {
                            keys.insert(domains.back().acknowledgementKey());
                        }
                    }
                    char label[32];
                    std::snprintf(label, sizeof label, "Registrar %d", r + 1);
                    states.push_back(registrar(r + 1, label, std::move(domains)));
                }
                return scrolled(board(DomainBoard(states, keys)), 640);
            });
        },
        boardWidth);
}

void summaryRows(SceneList& list) {
    const struct {
        const char* state;
        // Held as a function rather than a finished list, so the accounts are created inside
        // pinned, under the fixed clock and zone.
        std::function<std::vector<AccountState>()> states;
        bool acknowledges;
    } rows[] = {
        {"due", portfolio, true},
        {"fix",
         [] {
             auto states = portfolio();
             states.push_back(failing(registrar(3, "Porkbun", std::nullopt, false), "Paste the API key.", true));
             return states;
         },
         true},
        {"undated",
         [] {
             // The only domain has no expiry date, so the row has no next date to show.
             return std::vector{registrar(1, "Harbour Names", std::vector{domain("harbourlights.net", std::nullopt)})};
         },
         false},
    };
    for (const auto& row : rows) {
        list.add(
            "DomainsSummaryRow", row.state,
            [states = row.states, acknowledges = row.acknowledges] {
                // The outer lambda copies what it needs because rows is gone once summaryRows
                // returns. The inner one can capture by reference, since pinned calls it before
                // returning.
                return pinned([&] {
                    return new DomainsSummaryRow(
                        DomainBoard(states(), acknowledges ? acknowledged() : std::set<std::string>{}), [] {});
                });
            },
            boardWidth);
    }
}

} // namespace

void addDomainsScenes(SceneList& list) {
    boards(list);
    summaryRows(list);
}

} // namespace tw::gallery
