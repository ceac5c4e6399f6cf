// Settings window root: sidebar, footer and the pane switch.
#include "Features/Settings/SettingsView.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/CapsuleLabel.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Settings/AccountsPane.hpp"
#include "Features/Settings/SettingsPanes.hpp"
#include "Foundation/Environment.hpp"
#include "Model/AppModel.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {

namespace detail {

// One sidebar row: the section's symbol and title, white on the accent colour while selected.
class SectionButton final : public QAbstractButton {
public:
    // Builds the settings window from a sidebar of painted buttons and one live pane. A click goes
    // to selectSection, which records the new section and calls showPane; that updates the
    // highlighted button, discards the old pane and builds the next. The section_ field decides
    // both the highlight and the pane. The buttons and the content layout must exist before the
    // first showPane call, because it uses both.
    SectionButton(SettingsSection section, QWidget* parent)
        : QAbstractButton(parent)
        , section_(section) {
        setText(QString::fromUtf8(title(section).data(), static_cast<qsizetype>(title(section).size())));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(Tokens::Typography::body());
    }

    // The highlight is separate from the button's own checked state, so a click does not change it
    // directly; showPane sets it on every button, and only a real change repaints.
    void setSelected(bool selected) {
        if (selected != selected_) {
            selected_ = selected;
            update();
        }
    }
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The symbol is sized from the font's pixel size, which Qt reports as -1 for a font set in
        // points, so this button needs a font sized in pixels.
        const double icon = SymbolTable::boxSize(font().pixelSize());
        const double height = std::max(metrics.height(), icon) + 12;
        // The 16 is a margin of 8 on each side and the 6 is the gap after the symbol. With a 16
        // wide symbol and 60 wide text the hint is 98; paintEvent then starts the text at 30 and
        // leaves it 98 - 24 - 14 = 60, an exact fit. Rounding up keeps a fractional width from
        // eliding the title.
        return {static_cast<int>(std::ceil(16 + icon + 6 + metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(height))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(0, 0, width(), height());
        if (selected_) {
            Shapes::fill(painter, bounds, 6, Appearance::accentColor(palette()));
        }
        const QColor ink = selected_ ? QColor(Qt::white) : Tokens::Colors::primary(palette());
        const double icon = SymbolTable::boxSize(font().pixelSize());
        const QRectF iconRect(8, (bounds.height() - icon) / 2, icon, icon);
        const std::string_view symbol = symbolName(section_);
        painter.drawImage(
            iconRect, SymbolTable::image(symbol, font().pixelSize(), ink, SymbolWeight::regular, devicePixelRatioF()));
        painter.setFont(font());
        painter.setPen(ink);
        // The 14 is the gap of 6 plus the right margin of 8, so these numbers must change together
        // with those in sizeHint.
        const QRectF textRect(iconRect.right() + 6, 0, bounds.width() - iconRect.right() - 14, bounds.height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
    }

private:
    SettingsSection section_;
    bool selected_ = false;
};

namespace {

// The sidebar's ground.
class SidebarGround final : public QWidget {
public:
    explicit SidebarGround(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::Colors::sidebarBackground(palette()));
    }
};

constexpr int sidebarWidth = 176;

} // namespace

} // namespace detail

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    const std::optional<std::string> named = value(processEnvironment(), "TALLYWICK_OPEN_SECTION");
    // The qualifier is needed because the member function openingSection() hides the free function
    // of the same name.
    section_ = tw::openingSection(named);
    // Recorded once, so it keeps naming the first section after section_ has moved on.
    openingSection_ = std::string(rawValue(section_));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    buildSidebar();
    row->addWidget(sidebar_);
    row->addWidget(new detail::Divider(Qt::Vertical, this));

    auto* area = new QWidget(this);
    area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content_ = new QVBoxLayout(area);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    row->addWidget(area, 1);
    // This comes last because showPane marks the sidebar's buttons and adds the pane to content_.
    showPane();
}

SettingsView::~SettingsView() = default;

QSize SettingsView::sizeHint() const {
    return {static_cast<int>(Tokens::Size::settingsWidth), static_cast<int>(Tokens::Size::settingsHeight)};
}

QSize SettingsView::minimumSizeHint() const {
    // The window may hold a menu bar above the view, within the size the shell gives it; the full
    // width stays the least, the height may give way to the bar.
    return {static_cast<int>(Tokens::Size::settingsWidth), static_cast<int>(Tokens::Size::settingsHeight) - 60};
}

void SettingsView::buildSidebar() {
    sidebar_ = new detail::SidebarGround(this);
    sidebar_->setFixedWidth(detail::sidebarWidth);
    sidebar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(sidebar_);
    stack->setContentsMargins(8, 12, 8, 12);
    stack->setSpacing(2);
    for (SettingsSection section : allSettingsSections) {
        auto* button = new detail::SectionButton(section, sidebar_);
        connect(button, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
        // Slots are addressed by enum value, as in showPane and sectionButton, so a fifth section
        // would also need a larger array.
        buttons_.at(static_cast<size_t>(section)) = button;
        stack->addWidget(button);
    }
    // The stretch takes the spare height and so holds the footer at the bottom.
    stack->addStretch(1);
    stack->addWidget(buildFooter());
}

QWidget* SettingsView::buildFooter() {
    auto* footer = new QWidget(sidebar_);
    auto* stack = new QVBoxLayout(footer);
    stack->setContentsMargins(8, 8, 8, 0);
    stack->setSpacing(3);
    const AppEnvironment& environment = TallywickVersion::environment();
    // Without a label no badge is made and badge_ stays null, so callers of environmentBadge()
    // must allow for that.
    if (environment.label) {
        // The environment's label on a red capsule.
        QFont font = Tokens::Typography::caption();
        font.setWeight(QFont::DemiBold);
        badge_ = new detail::CapsuleLabel(
            QString::fromStdString(*environment.label), font, 6,
            [](const QPalette&) { return Tokens::Colors::error(); }, [](const QPalette&) { return QColor(Qt::white); },
            footer);
        badge_->setToolTip(QString::fromStdString(environment.detail.value_or("")));
        // A duration of -1 lets Qt derive the display time from the length of the tooltip.
        badge_->setToolTipDuration(-1);
        stack->addWidget(badge_, 0, Qt::AlignLeft);
    }
    auto* version = new detail::TokenLabel(QString::fromStdString("Version " + TallywickVersion::display()),
                                           Tokens::Typography::caption(), Tokens::Colors::tertiaryText, footer);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    version_ = version;
    stack->addWidget(version);
    return footer;
}

// Defined here rather than in the header because converting to the base pointer needs the full
// SectionButton type, which the header only declares.
QAbstractButton* SettingsView::sectionButton(Section section) const {
    return buttons_.at(static_cast<size_t>(section));
}

// Choosing the section already on show keeps its pane and whatever was entered there. The pane
// check means a view without a pane still gets one.
void SettingsView::selectSection(Section section) {
    if (section == section_ && pane_ != nullptr) {
        return;
    }
    section_ = section;
    showPane();
}

// The signal is looked up by name at run time, so panes need no common base class and one without
// the signal is simply left unconnected. The signature in the string must match the declared
// signal exactly.
void SettingsView::followOpenProviders(QObject* pane) {
    // A pane that can send the user to the providers section says so with this signal.
    const int wants = pane->metaObject()->indexOfSignal("openProvidersRequested()");
    if (wants < 0) {
        return;
    }
    // The slot is also found by name, so renaming openProviders() would still compile but break
    // the connection at run time. The unique connection keeps a second call for the same pane from
    // connecting twice.
    const int slot = metaObject()->indexOfMethod("openProviders()");
    connect(pane, pane->metaObject()->method(wants), this, metaObject()->method(slot), Qt::UniqueConnection);
}

void SettingsView::showPane() {
    for (SettingsSection section : allSettingsSections) {
        buttons_.at(static_cast<size_t>(section))->setSelected(section == section_);
    }
    if (pane_ != nullptr) {
        content_->removeWidget(pane_);
        pane_->hide();
        // The switch may have been started by a signal from this very pane, whose code is then
        // still running, so deletion waits for the event loop. Until then the pane remains a child
        // of the area, which is why it is taken out of the layout and hidden first.
        pane_->deleteLater();
        pane_ = nullptr;
    }
    QWidget* area = content_->parentWidget();
    // Accounts must be handled here, since makeSettingsPane returns only a blank widget for it.
    if (section_ == Section::accounts) {
        pane_ = new AccountsPane(model_, area);
    } else {
        pane_ = makeSettingsPane(section_, model_, area);
    }
    followOpenProviders(pane_);
    pane_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content_->addWidget(pane_, 1);
    // Qt keeps a child added to an already visible parent hidden until it is shown, so this makes
    // the new pane appear at once.
    pane_->show();
}

} // namespace tw
