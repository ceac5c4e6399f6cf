// Scenes of the design system's views in their main states.
#include "Scenes/Scenes.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Alert.hpp"
#include "DesignSystem/CostSparkline.hpp"
#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/MetricCell.hpp"
#include "DesignSystem/Pill.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/RevealableSecretField.hpp"
#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SegmentSelection.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "DesignSystem/UsageBar.hpp"
#include "Providers/UsageUnit.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Model/DailySpend.hpp"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace tw::gallery {
namespace {

// Stacks the children top to bottom. The layout is installed on box, so addWidget makes box the
// parent of each child, and the one returned pointer owns the whole group. Margins are zeroed so
// that nested columns and rows add no space beyond the given spacing.
QWidget* column(std::initializer_list<QWidget*> children, int spacing = 8) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    return box;
}

QWidget* row(std::initializer_list<QWidget*> children, int spacing = 8, Qt::Alignment align = Qt::AlignVCenter) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        // The explicit alignment keeps a child at its own height; without one the layout would
        // stretch it to the height of the row.
        layout->addWidget(child, 0, align);
    }
    // The stretch takes the spare width, so the children stay packed at the left. A widget added
    // to the layout afterwards lands behind the stretch, at the right edge, which accountRow
    // relies on.
    layout->addStretch(1);
    return box;
}

// The colour is passed as a function of the palette, not as a finished colour, so callers name
// Tokens::Colors::secondaryText without calling it.
QWidget* text(const QString& value, const QFont& font, detail::TokenLabel::ColorRole color = Tokens::Colors::primary) {
    return new detail::TokenLabel(value, font, std::move(color));
}

// A row of an account as the popover draws it: dot, label, figure, then the bar.
QWidget* accountRow(const QString& label, const QString& figure, std::optional<double> percent,
                    UsageSeverity severity) {
    auto* top = row({new ProviderDot(0x6C5CE7, std::nullopt), text(label, Tokens::Typography::title())}, 6);
    // The cast holds because row installs a QHBoxLayout. Adding the figure here rather than in the
    // list above puts it after the stretch and so against the right edge.
    static_cast<QHBoxLayout*>(top->layout())
        ->addWidget(new RollingNumber(figure, Tokens::Typography::metric(), Tokens::Colors::primary));
    return column({top, new UsageBar(percent, severity)}, 6);
}

// Gives each value its own day, in the order listed, from a fixed start so that the charts don't
// depend on today's date. The first value gets 780000000, the second 780086400, one day of 86400
// seconds later. An empty list gives an empty series.
std::vector<DailySpend> series(std::initializer_list<double> values) {
    std::vector<DailySpend> days;
    double day = 0;
    for (double v : values) {
        DailySpend d;
        d.day = Date::fromTimeIntervalSinceReferenceDate(780000000 + day * 86400);
        d.value = v;
        days.push_back(d);
        day += 1;
    }
    return days;
}

void usageBars(SceneList& list) {
    const std::pair<UsageSeverity, const char*> severities[] = {{UsageSeverity::neutral, "neutral"},
                                                                {UsageSeverity::warning, "warning"},
                                                                {UsageSeverity::critical, "critical"}};
    for (const auto& [severity, name] : severities) {
        // With three severities this makes nine scenes: an empty bar, a half-full one and one past
        // its limit, in each severity.
        for (double percent : {0.0, 50.0, 150.0}) {
            // The cast drops the decimals std::to_string would print for a double, so 150.0 with
            // critical becomes "150-critical".
            const std::string state = std::to_string(static_cast<int>(percent)) + "-" + name;
            // Captures by copy, since percent and severity are loop variables and the function
            // handed to the list must not refer to them after the loop moves on.
            list.add(
                "UsageBar", state, [=] { return new UsageBar(percent, severity); }, 240);
        }
    }
    // A missing percentage is a different state from 0: nullopt stands for an account without a
    // limit, zero for one with a limit and no use yet.
    list.add(
        "UsageBar", "nolimit", [] { return new UsageBar(std::nullopt, UsageSeverity::neutral); }, 240);
    list.add("UsageBar", "rows", [] {
        // The rows go through accountRow so that figures of different widths and a bar without a
        // limit can be compared in one stack. The 14 between rows is wider than the 6 inside each,
        // which keeps a bar visually with its own label.
        return column(
            {accountRow(QStringLiteral("Image credits"), QStringLiteral("1,240"), 42.9, UsageSeverity::neutral),
             accountRow(QStringLiteral("Speech minutes"), QStringLiteral("88%"), 88, UsageSeverity::warning),
             accountRow(QStringLiteral("Scraping quota"), QStringLiteral("97%"), 97, UsageSeverity::critical),
             accountRow(QStringLiteral("Gateway"), QStringLiteral("$12.40"), std::nullopt, UsageSeverity::neutral)},
            14);
    });
}

void providerDots(SceneList& list) {
    list.add(
        "ProviderDot", "dot",
        [] {
            // White and black are the extremes of the colour range, where a dot is most easily
            // lost against a light or a dark ground.
            return row({new ProviderDot(0xE8590C, std::nullopt), new ProviderDot(0x2B8A3E, std::string("no-logo-here")),
                        new ProviderDot(0x1971C2, std::nullopt, 12), new ProviderDot(0xFFFFFF, std::nullopt, 12),
                        new ProviderDot(0x000000, std::nullopt, 12)},
                       10);
        },
        160);
    list.add(
        "ProviderDot", "logo",
        [] {
            return row({new ProviderDot(0x1971C2, std::string("sample-mark")),
                        new ProviderDot(0x1971C2, std::string("sample-mark"), 12),
                        text(QStringLiteral("Sample provider"), Tokens::Typography::body())},
                       8);
        },
        160);
}

void emptyStates(SceneList& list) {
    list.add("EmptyStateView", "mark", [] {
        return new EmptyStateView("No accounts yet",
                                  "Connect a provider to see what it costs, what it earns and how much is left.");
    });
    list.add("EmptyStateView", "symbol", [] {
        // The nullopt and nullptr fill the places of the button's title and action, which come
        // before the symbol's name in the argument list.
        return new EmptyStateView("Nothing tagged that way", "No enabled account is tagged client-a.", std::nullopt,
                                  nullptr, std::string("tag"));
    });
    list.add("EmptyStateView", "button", [] {
        // The action is an empty function because the scene only shows the button; pressing it has
        // nothing to do here.
        return new EmptyStateView("No accounts yet", "Add an account to start keeping both sides of the ledger.",
                                  std::string("Add account"), [] {});
    });
    // The question box as the settings window asks it before an account goes.
    list.add(
        "Alert", "removal",
        [] {
            auto* alert = new Alert;
            alert->setText(QStringLiteral("Remove Beta?"));
            alert->setInformativeText(QStringLiteral(
                "This deletes the account's keyring item and its usage history. Other accounts are untouched."));
            // The pointer is kept because the default button is chosen by pointer below, once the
            // button exists. Cancel is the default, so the destructive choice has to be picked on
            // purpose.
            QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::cancel);
            alert->addButton(QStringLiteral("Remove"), Alert::Role::destructive);
            alert->setDefaultButton(cancel);
            return alert;
        },
        400);
}

void pillsAndFields(SceneList& list) {
    list.add(
        "Pill", "tints",
        [] {
            // Read inside the lambda, so the tints come from the palette in force when the scene
            // is built, not when it is registered. The pills are handed finished colours, unlike
            // the labels made by text.
            const QPalette p = QApplication::palette();
            return row({new Pill("client-a", Tokens::Colors::severity(UsageSeverityToken::neutral, p)),
                        new Pill("stale", Tokens::Colors::secondaryText(p)),
                        new Pill("over limit", Tokens::Colors::error()), new Pill("paid", Tokens::Colors::success())},
                       6);
        },
        280);
    list.add(
        "LabelledField", "plain",
        [] {
            auto* field = new QLineEdit(QStringLiteral("Studio account"));
            return new LabelledField("Label", std::nullopt, field);
        },
        280);
    list.add(
        "LabelledField", "help",
        [] {
            auto* field = new QLineEdit;
            // A placeholder leaves the field itself empty, so the scene shows the hint and the
            // help text together.
            field->setPlaceholderText(QStringLiteral("https://analytics.example.com"));
            return new LabelledField("Host",
                                     std::string("Only for a self-hosted server; leave it empty for the cloud "
                                                 "service, which most accounts use."),
                                     field);
        },
        280);
}

void secretFields(SceneList& list) {
    // Both scenes build the same field with the same text and differ only in the toggle, which
    // keeps the pair comparable.
    for (bool revealed : {false, true}) {
        list.add(
            "RevealableSecretField", revealed ? "revealed" : "hidden",
            [revealed] {
                auto* field = new RevealableSecretField(QStringLiteral("Paste the API key"));
                field->setText(QStringLiteral("sk-live-4f9a7c21e0b3"));
                if (revealed) {
                    // toggle flips the state rather than setting it, so it is called exactly once,
                    // from the hidden state a new field starts in.
                    field->toggle();
                }
                return new LabelledField("API key", std::string("Stored in the keyring, never in a file."), field);
            },
            280);
    }
    // Shown without the LabelledField around it, so only the field and its placeholder are on
    // view.
    list.add(
        "RevealableSecretField", "empty", [] { return new RevealableSecretField(QStringLiteral("Paste the API key")); },
        280);
}

// Builds new widgets on each call, because the result is handed over to a parent and one panel
// could not serve two scenes.
QWidget* spendPanel() {
    // Aligned to the top so that the two titles stay level even if the emphasised cell is taller
    // than the plain one.
    auto* figures = row({new MetricCell(QStringLiteral("Today"), QStringLiteral("$4.18"), false),
                         new MetricCell(QStringLiteral("Last 30 days"), QStringLiteral("$126.40"), true)},
                        16, Qt::AlignTop);
    return column({figures, new CostSparkline(series({3, 5, 4, 7, 6, 9, 8, 4, 6, 10, 7, 5, 8, 12}), 46,
                                              QColor(0x6C, 0x5C, 0xE7), UsageUnit::usd, "USD")},
                  10);
}

void placeholders(SceneList& list) {
    list.add(
        "LoadingRedaction", "placeholder", [] { return loading(spendPanel(), true); }, 280);
    list.add(
        "LoadingRedaction", "loaded", [] { return loading(spendPanel(), false); }, 280);
}

void sparklinesAndMetrics(SceneList& list) {
    list.add(
        "CostSparkline", "empty",
        [] { return new CostSparkline({}, 46, QColor(0x6C, 0x5C, 0xE7), UsageUnit::usd, "USD"); }, 240);
    list.add(
        "CostSparkline", "full",
        [] {
            // Thirty days with two zero days, one of them the first, and the peak of 14 on the day
            // before the last, so gaps and the tallest value both show away from the right edge.
            return new CostSparkline(series({0,  2, 3, 1,  4,  6, 5, 3,  0, 7, 8,  6,  9, 4,  5,
                                             11, 7, 6, 10, 12, 8, 9, 13, 6, 7, 10, 12, 9, 14, 11}),
                                     46, QColor(0x6C, 0x5C, 0xE7), UsageUnit::usd, "USD");
        },
        240);
    list.add(
        "MetricCell", "plain-and-emphasis",
        [] {
            return row({new MetricCell(QStringLiteral("Requests"), QStringLiteral("18,204"), false),
                        new MetricCell(QStringLiteral("Spend"), QStringLiteral("$1,108.12"), true)},
                       16, Qt::AlignTop);
        },
        240);
    list.add(
        "RollingNumber", "rolling",
        [] {
            auto* figure =
                new RollingNumber(QStringLiteral("$12.40"), Tokens::Typography::metricLarge(), Tokens::Colors::primary);
            // Motion has to be allowed before setValue, or the new figure would replace the old
            // one without a roll to capture.
            AccessibilitySettings::setReduceMotionOverride(false);
            figure->setValue(QStringLiteral("$12.95"));
            // Holds the roll at a chosen point, so the still shows the digits between $12.40 and
            // $12.95 and doesn't depend on timing.
            figure->motion().seek(0.12);
            // The override is process-wide, so it is turned on again before returning; left off,
            // scenes built later could be caught in mid-animation. It is set to true outright, not
            // put back to an earlier value.
            AccessibilitySettings::setReduceMotionOverride(true);
            return figure;
        },
        120);
}

// A minimal owner of the marker: a track of equal segments, the chosen one behind the marker.
class SegmentsDemo final : public QWidget {
public:
    // The marker gets no position here because the width isn't known yet; resizeEvent places it.
    // The selection isn't range-checked, so selected must be an index into titles.
    SegmentsDemo(QStringList titles, int selected)
        : titles_(std::move(titles))
        , selected_(selected)
        , marker_(this) {
        setFont(Tokens::Typography::captionStrong());
        setFixedHeight(26);
    }

protected:
    // Recomputed on each resize because segment widths follow the widget's width. At 260 wide with
    // four titles a segment is 65, so selection 2 starts at 130 and, inset by 2 on all sides, the
    // marker is 61 by 22 at (132, 2). The false asks for a jump instead of a slide.
    void resizeEvent(QResizeEvent*) override { marker_.moveTo(segment(selected_).adjusted(2, 2, -2, -2), false); }
    // Paints back to front: the track, the marker, then the titles. Drawing the titles earlier
    // would let the marker cover the chosen one.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::Colors::track(palette()));
        // A radius of half the height turns the ends of the track into half circles.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The frame is optional, so a marker that has not been placed is skipped and the track and
        // titles are still drawn.
        if (const auto frame = marker_.frame()) {
            SegmentSelection::paint(painter, *frame, palette());
        }
        for (int i = 0; i < titles_.size(); ++i) {
            // Replaces the NoPen set for the track, without which no text would appear.
            painter.setPen(i == selected_ ? Tokens::Colors::primary(palette())
                                          : Tokens::Colors::secondaryText(palette()));
            painter.drawText(segment(i), Qt::AlignCenter, titles_.at(i));
        }
    }

private:
    // Divides as doubles, so widths that don't split evenly leave no gap at the right: 100 over
    // three titles gives 33.33 each. There must be at least one title, as the count is the
    // divisor.
    QRectF segment(int i) const {
        const double w = static_cast<double>(width()) / titles_.size();
        return {i * w, 0, w, static_cast<double>(height())};
    }

    QStringList titles_;
    int selected_;
    detail::SegmentMarker marker_;
};

void segments(SceneList& list) {
    list.add(
        "SegmentSelection", "segments",
        [] {
            // One track has an inner segment chosen, the other its first, so the marker is seen
            // both between neighbours and against the rounded end.
            return column(
                {new SegmentsDemo(
                     {QStringLiteral("Today"), QStringLiteral("7D"), QStringLiteral("30D"), QStringLiteral("More")}, 2),
                 new SegmentsDemo({QStringLiteral("Overview"), QStringLiteral("Activity")}, 0)},
                12);
        },
        260);
}

QWidget* surfaceContent() {
    auto* content = column({text(QStringLiteral("This month"), Tokens::Typography::title()),
                            text(QStringLiteral("Three accounts, two currencies"), Tokens::Typography::body(),
                                 Tokens::Colors::secondaryText),
                            new UsageBar(64, UsageSeverity::neutral)},
                           6);
    // column sets its margins to zero, so the padding inside the surface is applied afterwards
    // through the layout.
    content->layout()->setContentsMargins(16, 14, 16, 16);
    return content;
}

// A surface drawn with a chosen ground, for the state the process-wide switch does not show.
class GroundDemo final : public QWidget {
public:
    explicit GroundDemo(GlassSurface::Ground ground)
        : ground_(ground) {
        auto* layout = new QVBoxLayout(this);
        // No margins here, since surfaceContent brings its own padding and a second set would push
        // it inwards.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(surfaceContent());
    }

protected:
    // Qt paints a parent before its children, so the content lies on top of this ground. The edge
    // comes after the surface, with the same radius, so that the fill can't cover it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        GlassSurface::paintSurface(painter, rect(), ground_, Tokens::Radius::popover, palette());
        GlassSurface::paintEdge(painter, rect(), Tokens::Radius::popover);
    }

private:
    GlassSurface::Ground ground_;
};

// Every symbol drawing at the size of body text and larger, named beneath, for checking the set.
class SymbolGrid final : public QWidget {
public:
    SymbolGrid()
        : names_(SymbolTable::names()) {
        // names_ is filled in the initialiser list, before this line, because rows() counts it.
        // Seventeen names would need three rows, a height of 228.
        setFixedHeight(rows() * cell);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = Tokens::Typography::caption();
        font.setPixelSize(8);
        painter.setFont(font);
        const QColor ink = Tokens::Colors::primary(palette());
        // Fills the grid row by row: index 10 falls in column 2 of row 1, so its box starts at
        // (160, 76).
        for (size_t i = 0; i < names_.size(); ++i) {
            const QRectF box((static_cast<int>(i) % columns) * cellWidth, (static_cast<int>(i) / columns) * cell,
                             cellWidth, cell);
            // The screen's pixel ratio is passed along so that the image has enough pixels to stay
            // sharp when drawn into a square of side logical units.
            const QImage image = SymbolTable::image(names_[i], 20, ink, SymbolWeight::regular, devicePixelRatioF());
            const double side = SymbolTable::boxSize(20);
            painter.drawImage(QRectF(box.center().x() - side / 2, box.top() + 6, side, side), image);
            painter.setPen(Tokens::Colors::secondaryText(palette()));
            // The image ends at side + 6 below the top of the cell, so the name starts 2 below it.
            // Wrapping anywhere matters because a symbol name has no spaces to break at.
            painter.drawText(box.adjusted(2, side + 8, -2, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                             QString::fromStdString(names_[i]));
        }
    }

private:
    static constexpr int columns = 8;
    static constexpr int cell = 76;
    // Eight columns of 80 make 640, the width the scene is registered with; change one and the
    // other must follow, or the last columns are cut off or leave a gap.
    static constexpr double cellWidth = 80;
    // Adding columns - 1 before dividing rounds up, so a partly filled last row still gets its
    // height: 8 names give 1 row, 9 give 2.
    int rows() const { return static_cast<int>((names_.size() + columns - 1) / columns); }
    std::vector<std::string> names_;
};

void symbols(SceneList& list) {
    list.add(
        "SymbolTable", "all", [] { return new SymbolGrid; }, 640);
}

void glass(SceneList& list) {
    list.add(
        "GlassSurface", "glass",
        [] { return new GlassSurface(VisualEffectMaterial::popover, Tokens::Radius::popover, surfaceContent()); }, 280,
        true);
    list.add(
        "GlassSurface", "snapshot", [] { return new GroundDemo(GlassSurface::Ground::snapshotGround); }, 280, true);
    list.add(
        "GlassCard", "card",
        [] {
            auto* inner = column(
                {text(QStringLiteral("Revenue"), Tokens::Typography::captionStrong(), Tokens::Colors::secondaryText),
                 new RollingNumber(QStringLiteral("$3,912.00"), Tokens::Typography::metricLarge(),
                                   Tokens::Colors::primary)},
                2);
            // Sets the card's padding, again after column has cleared the margins.
            inner->layout()->setContentsMargins(12, 10, 12, 12);
            return new GlassCard(inner);
        },
        200);
}

} // namespace

// The helpers build no widgets themselves; they hand the list functions that do. A new group of
// scenes must be called here to appear in the gallery.
void addDesignSystemScenes(SceneList& list) {
    usageBars(list);
    providerDots(list);
    emptyStates(list);
    pillsAndFields(list);
    secretFields(list);
    placeholders(list);
    sparklinesAndMetrics(list);
    segments(list);
    glass(list);
    symbols(list);
}

} // namespace tw::gallery
