// Domain board composition. The lists and texts come from DomainsBoardModel; this file only builds
// the stack once and shows, hides and fills its parts on every board and every keystroke.
#include "Features/DomainsView/DomainsView.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "AppKit/Appearance.hpp"
#include "DesignSystem/Animator.hpp"
#include "DesignSystem/GlassSnapshot.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/DomainsView/DomainList.hpp"
#include "Features/DomainsView/DomainsBoardModel.hpp"
#include "Foundation/Clock.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw {
namespace {

using detail::DomainList;
using detail::DomainsBoardModel;
using detail::TokenLabel;

// Builds the domain board once and afterwards only refills it. The constructor lays out the
// problem rows, filter field, three list sections and no-match line in one vertical stack, then
// hands the first board to setBoard(). That replaces the model, rebuilds the problem rows if they
// differ and calls apply(), which asks the model for the lists that fit the typed text and the
// fold and pushes them into the widgets. Typing and folding go straight to apply() with the same
// model. Parts holds everything these paths share, so a model must be in place before apply()
// runs.
constexpr int stackSpacing = 12;
constexpr int sectionSpacing = 2;
// Used both as the bottom margin of plain section titles and as the extra height of
// AcknowledgedHeader, so that all three headers keep the same distance from their lists. Changing
// it in one place only would misalign them.
constexpr int titlePadding = 4;
constexpr double chevronSize = 8;

// A borderless text button in the accent colour.
class TextButton final : public QAbstractButton {
public:
    TextButton(const QString& title, QWidget* parent)
        : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setFont(Tokens::Typography::caption());
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a click does not move the focus, so pressing it leaves the
        // cursor in the filter field.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Text widths are fractional and the size policy is fixed, so the width is rounded up
        // before the slack is added: an advance of 17.3 gives 18 + 4 = 22. Rounding down could cut
        // off the last letter.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 4,
                static_cast<int>(std::ceil(metrics.height())) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(isDown() ? 0.5 : 1.0);
        painter.setPen(Appearance::accentColor(palette()));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The acknowledged section's header: a chevron that turns down while the list is open, and the count.
class AcknowledgedHeader final : public QAbstractButton {
public:
    explicit AcknowledgedHeader(QWidget* parent)
        : QAbstractButton(parent)
        , turn_(this) {
        setFont(Tokens::Typography::captionStrong());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setTitle(const QString& title) {
        // apply() sets the title on every keystroke, so an unchanged one returns before it costs a
        // new layout and repaint.
        if (title == text()) {
            return;
        }
        setText(title);
        setAccessibleName(title);
        // The width in sizeHint() depends on the text and the size policy is fixed, so without
        // this the layout would keep the old width when the count grows.
        updateGeometry();
        update();
    }

    // Turns the chevron to match `open`, in the ease-out motion unless `animated` is false.
    void setOpen(bool open, bool animated) {
        // Starts from the angle shown now, not from the opposite end, so a click in the middle of
        // a turn reverses from there without a jump.
        const double from = angle_;
        const double to = open ? 90 : 0;
        // Equal angles alone are not enough to stop here. If the header is opened and closed again
        // before the first step has moved it, both are 0 while a turn to 90 is still running, and
        // that turn has to be replaced.
        if (from == to && !turn_.isRunning()) {
            return;
        }
        const auto motion =
            animated ? Tokens::Motion::respecting(AccessibilitySettings::reduceMotion(), Tokens::Motion::appear())
                     : std::nullopt;
        // The start and end are captured by value, since angle_ changes with every step. From 30
        // to 90, a progress of 0.5 gives 60 degrees.
        turn_.run(motion, [this, from, to](double progress) {
            angle_ = from + (to - from) * progress;
            update();
        });
    }

    double angle() const { return angle_; }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        const double width = SymbolTable::boxSize(chevronSize) + 4 + metrics.horizontalAdvance(text());
        return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(metrics.height())) + titlePadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QColor ink = Tokens::Colors::secondaryText(palette());
        // Leaves out the padding that sizeHint() added, so chevron and text are centred on the
        // text line and the spare pixels stay below them.
        const double lineHeight = height() - titlePadding;
        const double side = SymbolTable::boxSize(chevronSize);
        const QImage chevron =
            SymbolTable::image("chevron.right", chevronSize, ink, SymbolWeight::semibold, devicePixelRatioF());
        painter.save();
        // Moving the origin to the middle of the symbol's box first makes the rotation turn the
        // chevron about its own centre. The image is then drawn at minus half its size to sit on
        // that origin.
        painter.translate(side / 2, lineHeight / 2);
        painter.rotate(angle_);
        // The image is rendered for the screen's pixel ratio, so its raw size may be larger than
        // the space it covers. The device-independent size is the one that matches the painter's
        // coordinates.
        const QSizeF size = chevron.deviceIndependentSize();
        painter.drawImage(QPointF(-size.width() / 2, -size.height() / 2), chevron);
        painter.restore();
        painter.setPen(ink);
        painter.drawText(QRectF(side + 4, 0, width() - side - 4, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    detail::Animator turn_;
    double angle_ = 0;
};

// One registrar account that cannot show fresh domains: a warning mark (a quiet clock for one that
// has only not been read yet), its label and message, and "Fix" when the user has to act.
QWidget* problemRow(const DomainsBoardModel::Problem& problem, const std::function<void()>& onFix) {
    // Created without a parent; the caller must add the row to a layout, which makes the layout's
    // widget its owner. The mark and text become children of the row in the same way.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("problemRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* mark = new QLabel;
    mark->setObjectName(problem.isFailure ? QStringLiteral("errorMark") : QStringLiteral("pendingMark"));
    const QImage image = problem.isFailure
                             ? SymbolTable::image("exclamationmark.triangle.fill", 11, Tokens::Colors::error(),
                                                  SymbolWeight::regular, row->devicePixelRatioF())
                             : SymbolTable::image("clock", 11, Tokens::Colors::tertiaryText(row->palette()),
                                                  SymbolWeight::regular, row->devicePixelRatioF());
    mark->setPixmap(QPixmap::fromImage(image));
    mark->setAlignment(Qt::AlignTop);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    auto* text = new TokenLabel(QString::fromStdString(problem.text), Tokens::Typography::caption(),
                                Tokens::Colors::secondaryText);
    text->setObjectName(QStringLiteral("problemText"));
    text->setWordWrap(true);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    if (problem.showsFix) {
        auto* fix = new TextButton(QStringLiteral("Fix"), row);
        fix->setObjectName(QStringLiteral("fixButton"));
        // The row is the connection's context, so the connection ends with it. The callback is
        // copied into the lambda and may be empty, in which case a press does nothing.
        QObject::connect(fix, &QAbstractButton::clicked, row, [onFix] {
            if (onFix) {
                onFix();
            }
        });
        layout->addWidget(fix, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

// The widget pointers here do not own anything: the constructor puts each widget into a layout,
// and Qt's parent-child tree deletes it. Only the model is owned through this struct.
struct DomainsView::Parts {
    std::function<void()> onFix;
    std::function<void(const DomainRecord&, bool)> onAcknowledge;
    std::unique_ptr<DomainsBoardModel> model;
    // The fold belongs to the view and not to the model, which is why it survives a new board. It
    // starts closed except while a snapshot is taken.
    bool showsAcknowledged = GlassSnapshot::isSnapshotting();
    // The problems the current rows were built from. applyProblems() compares against this copy
    // because the model that supplied them is replaced with every board.
    std::vector<DomainsBoardModel::Problem> shownProblems;

    QWidget* problems = nullptr;
    QVBoxLayout* problemsLayout = nullptr;
    QLineEdit* field = nullptr;
    QWidget* dueSection = nullptr;
    DomainList* dueList = nullptr;
    QWidget* laterSection = nullptr;
    TokenLabel* laterTitle = nullptr;
    DomainList* laterList = nullptr;
    QWidget* acknowledgedSection = nullptr;
    AcknowledgedHeader* acknowledgedHeader = nullptr;
    DomainList* acknowledgedList = nullptr;
    TokenLabel* noMatch = nullptr;
};

namespace {

// Header and list come in without a parent and become children of the box when they are added to
// its layout. Hiding the box therefore hides both, which is how apply() removes an empty section
// from the stack.
QWidget* section(const QString& name, QWidget* header, DomainList* list) {
    auto* box = new QWidget;
    box->setObjectName(name);
    // A section is as tall as its content; spare height goes below the stack.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(header);
    layout->addWidget(list);
    return box;
}

TokenLabel* sectionTitle(const QString& name, const QString& text) {
    auto* title = new TokenLabel(text, Tokens::Typography::captionStrong(), Tokens::Colors::secondaryText);
    title->setObjectName(name);
    title->setContentsMargins(0, 0, 0, titlePadding);
    return title;
}

} // namespace

DomainsView::DomainsView(DomainBoard board, std::function<void()> onFix,
                         std::function<void(const DomainRecord&, bool)> onAcknowledge, QWidget* parent)
    : QWidget(parent)
    , parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.onFix = std::move(onFix);
    p.onAcknowledge = std::move(onAcknowledge);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);

    p.problems = new QWidget;
    p.problemsLayout = new QVBoxLayout(p.problems);
    p.problemsLayout->setContentsMargins(0, 0, 0, 0);
    p.problemsLayout->setSpacing(stackSpacing);
    stack->addWidget(p.problems);

    p.field = new QLineEdit;
    p.field->setObjectName(QStringLiteral("filterField"));
    p.field->setPlaceholderText(QStringLiteral("Filter domains"));
    p.field->setFont(Tokens::Typography::caption());
    p.field->setClearButtonEnabled(false);
    p.field->setAttribute(Qt::WA_MacSmallSize);
    stack->addWidget(p.field);
    // The signal also fires when code changes the text, and apply() needs a model, so nothing may
    // set the field's text before setBoard() has run below.
    connect(p.field, &QLineEdit::textChanged, this, [this] { apply(); });

    // Makes the callback for one list with its direction fixed: rows in the due and later lists
    // ask to acknowledge, rows in the acknowledged list ask to undo it. It changes nothing here;
    // the lists move only when a new board or query is applied.
    const auto toggle = [this](bool acknowledge) {
        return [this, acknowledge](const DomainRecord& domain) {
            if (parts_->onAcknowledge) {
                parts_->onAcknowledge(domain, acknowledge);
            }
        };
    };
    p.dueList = new DomainList(false, toggle(true));
    p.dueList->setObjectName(QStringLiteral("dueList"));
    p.dueSection = section(
        QStringLiteral("dueSection"),
        sectionTitle(QStringLiteral("dueTitle"), QString::fromStdString(DomainsBoardModel::dueTitle())), p.dueList);
    stack->addWidget(p.dueSection);

    p.laterList = new DomainList(false, toggle(true));
    p.laterList->setObjectName(QStringLiteral("laterList"));
    // Starts empty because this title depends on the lists, unlike the fixed one of the due
    // section; apply() fills it in.
    p.laterTitle = sectionTitle(QStringLiteral("laterTitle"), QString());
    p.laterSection = section(QStringLiteral("laterSection"), p.laterTitle, p.laterList);
    stack->addWidget(p.laterSection);

    p.acknowledgedList = new DomainList(true, toggle(false));
    p.acknowledgedList->setObjectName(QStringLiteral("acknowledgedList"));
    p.acknowledgedHeader = new AcknowledgedHeader(nullptr);
    p.acknowledgedHeader->setObjectName(QStringLiteral("acknowledgedHeader"));
    connect(p.acknowledgedHeader, &QAbstractButton::clicked, this, [this] { toggleAcknowledged(); });
    p.acknowledgedSection = section(QStringLiteral("acknowledgedSection"), p.acknowledgedHeader, p.acknowledgedList);
    stack->addWidget(p.acknowledgedSection);

    p.noMatch = new TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    p.noMatch->setObjectName(QStringLiteral("noMatch"));
    p.noMatch->setWordWrap(true);
    stack->addWidget(p.noMatch);
    // Takes up the spare height at the bottom, so the fixed-height sections stay together at the
    // top in a tall window.
    stack->addStretch(1);

    // Must come after all the widgets exist, since it fills and hides them through the pointers in
    // Parts.
    setBoard(std::move(board));
    // Brings the chevron in line with the initial fold without motion, so a board that starts
    // unfolded does not open with a turning arrow.
    p.acknowledgedHeader->setOpen(p.showsAcknowledged, false);
}

DomainsView::~DomainsView() = default;

void DomainsView::setBoard(DomainBoard board) {
    // The lists point into the board they show, so the old one lives until the new lists are set.
    auto previous = std::move(parts_->model);
    parts_->model = std::make_unique<DomainsBoardModel>(std::move(board), Clock::now());
    // The order matters: both this call and apply() read the model, so they have to follow its
    // replacement. The filter text is left alone, and apply() uses it again on the new lists.
    applyProblems();
    parts_->field->setVisible(parts_->model->showsFilterField());
    apply();
}

QString DomainsView::query() const {
    return parts_->field->text();
}

bool DomainsView::showsAcknowledged() const {
    return parts_->showsAcknowledged;
}

void DomainsView::toggleAcknowledged() {
    // Flipped before the other two calls, because the chevron and the lists both take their state
    // from it.
    parts_->showsAcknowledged = !parts_->showsAcknowledged;
    parts_->acknowledgedHeader->setOpen(parts_->showsAcknowledged, true);
    apply();
}

QLineEdit* DomainsView::filterField() const {
    return parts_->field;
}

const detail::DomainsBoardModel& DomainsView::model() const {
    return *parts_->model;
}

void DomainsView::applyProblems() {
    Parts& p = *parts_;
    // With equal problems the existing rows stay as they are, so a republished board does not
    // destroy a "Fix" button that is being pressed or has the focus.
    if (p.model->problems() == p.shownProblems) {
        return;
    }
    p.shownProblems = p.model->problems();
    // takeAt(0) moves the next item to the front and returns null once the layout is empty. The
    // layout item and its widget are separate objects, so each needs its own deletion.
    while (QLayoutItem* item = p.problemsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deferred deletion leaves the old row a child of the container until the event loop
            // runs; hiding it keeps it from showing among the new rows meanwhile.
            widget->hide();
            // A "Fix" press may be what led to this board, so the row goes once its signal is done.
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& problem : p.shownProblems) {
        p.problemsLayout->addWidget(problemRow(problem, p.onFix));
    }
    p.problems->setVisible(!p.shownProblems.empty());
}

void DomainsView::apply() {
    Parts& p = *parts_;
    const std::string typed = p.field->text().toStdString();
    auto lists = p.model->lists(typed, p.showsAcknowledged);
    const bool names = p.model->showsRegistrar();

    // Emptiness is read before the list is moved out on the next line; the later section follows
    // the same order. Swapped, the test would look at a moved-from vector.
    p.dueSection->setVisible(!lists.due.empty());
    p.dueList->setRows(std::move(lists.due), names);
    p.laterSection->setVisible(!lists.later.empty());
    p.laterTitle->setText(QString::fromStdString(lists.laterTitle));
    p.laterList->setRows(std::move(lists.later), names);

    // Kept in a variable because the rows may be moved out before the section's visibility is set
    // below. The count in the title is taken early for the same reason.
    const bool anyAcknowledged = !lists.acknowledged.empty();
    p.acknowledgedHeader->setTitle(
        QString::fromStdString(DomainsBoardModel::acknowledgedTitle(lists.acknowledged.size())));
    p.acknowledgedList->setVisible(lists.acknowledgedOpen);
    // A folded section still shows its header with the full count, but its list is given no rows.
    // With 5 acknowledged domains and the fold closed, the title counts 5 while the list gets an
    // empty vector.
    p.acknowledgedList->setRows(
        lists.acknowledgedOpen ? std::move(lists.acknowledged) : std::vector<DomainsBoardModel::Row>{}, names);
    p.acknowledgedSection->setVisible(anyAcknowledged);

    // The text is an optional, and its presence alone decides whether the line shows. The fallback
    // to an empty string also clears an earlier message.
    p.noMatch->setVisible(lists.noMatchText.has_value());
    p.noMatch->setText(QString::fromStdString(lists.noMatchText.value_or(std::string())));
    // The natural height changed. The sections and the stack are laid out again now rather than
    // through a chain of posted requests, which can leave the board a keystroke behind; then whoever
    // holds the board (a scroll area shrinks its content only when asked) learns the new height.
    for (QWidget* part : {p.dueSection, p.laterSection, p.acknowledgedSection}) {
        // Invalidating drops the cached sizes and activating computes them again at once. The
        // sections go before the outer stack because its height is the sum of theirs.
        part->layout()->invalidate();
        part->layout()->activate();
    }
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
}

} // namespace tw
