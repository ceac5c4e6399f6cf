// The projects tab's widgets, bound to the model's window and the stored sort.
#include "Features/ProjectsView/ProjectsView.hpp"

#include "AppKit/Pasteboard.hpp"
#include "AppKit/Workspace.hpp"
#include "Config/SpendWindow.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/ProjectsView/ProjectRow.hpp"
#include "Features/ProjectsView/ProjectsViewModel.hpp"
#include "Foundation/Calendar.hpp"
#include "Model/AppModel.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "UserDefaults/UserDefaults.hpp"

#include <QAbstractButton>
#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Builds the tab's widgets once, in the constructor, and from then on derives what they show in
// refresh(). New projects, a new clock, a picked sort, the toggle and two signals of the model all
// end there. It works out the offered sorts, then the sort in force, then the ranking, and passes
// these on to the header, the menu, the rows and the toggle. The order matters, because later
// steps read the fields that earlier ones stored. The small button and rule classes paint and
// measure themselves and know nothing of projects.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The divider before every row but the first, at half the separator's strength.
class RowRule final : public QWidget {
public:
    explicit RowRule(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::Colors::withOpacity(Tokens::Colors::separator(palette()), 0.5));
    }
};

// A borderless button: its title in the accent colour, nothing around it.
class TextButton final : public QAbstractButton {
public:
    explicit TextButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFont(Tokens::Typography::caption());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Rounded up, so a fractional width does not clip the last letter: a title 61.2 wide gets 62.
    // The size policy is fixed, so a layout gives the button just this size.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                     static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = palette().color(QPalette::Highlight);
        // With no frame to sink, the fainter ink is the only sign of a press.
        if (isDown()) {
            ink = Tokens::Colors::withOpacity(ink, 0.6);
        }
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// The sort picker's face: the chosen title and a small chevron, no frame until the pointer is over it.
class SortButton final : public QToolButton {
public:
    explicit SortButton(QWidget* parent)
        : QToolButton(parent) {
        setFont(Tokens::Typography::caption());
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint when the pointer enters or leaves, which the underMouse() test in
        // paintEvent() relies on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Needs a font sized in pixels, since pixelSize() is -1 for one sized in points.
        const double chevron = SymbolTable::boxSize(font().pixelSize() - 2);
        // Adds up the parts paintEvent() lays out: a margin of 6, the title, a gap of 4, the
        // chevron's box and a margin of 6. A title of 40 and a box of 10 give 66. Change the two
        // methods together.
        return QSize(static_cast<int>(std::ceil(6 + metrics.horizontalAdvance(text()) + 4 + chevron + 6)),
                     static_cast<int>(std::ceil(metrics.height() + 6)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& p = palette();
        if (underMouse() || isDown()) {
            detail::Shapes::fill(painter, QRectF(rect()), 5,
                                 Tokens::Colors::withOpacity(Tokens::Colors::primary(p), 0.08));
        }
        const QColor ink = Tokens::Colors::secondaryText(p);
        painter.setPen(ink);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        // The spare pixel here and the 3 before the chevron make up the gap of 4 in sizeHint(). A
        // title of 40 ends its rectangle at 47 and the chevron starts at 50, which is 6 + 40 + 4.
        const QRectF textRect(6, 0, metrics.horizontalAdvance(text()) + 1, height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        const double size = font().pixelSize() - 2;
        const double box = SymbolTable::boxSize(size);
        // Asked for at the device's pixel ratio but drawn into a box in logical units, so the
        // chevron keeps its size on a dense screen.
        const QImage chevron = SymbolTable::image("chevron.down", size, ink, SymbolWeight::semibold,
                                                  painter.device()->devicePixelRatioF());
        if (!chevron.isNull()) {
            painter.drawImage(QRectF(textRect.right() + 3, (height() - box) / 2, box, box), chevron);
        }
    }
};

} // namespace

// The rows on a rounded card of the card background.
class ProjectsView::ListCard final : public QWidget {
public:
    explicit ListCard(QWidget* parent)
        : QWidget(parent) {
        column_ = new QVBoxLayout(this);
        const int pad = static_cast<int>(Tokens::Space::medium);
        // Padding at the sides only; the rows reach the card's top and bottom edges.
        column_->setContentsMargins(pad, 0, pad, 0);
        column_->setSpacing(0);
    }
    QVBoxLayout& column() { return *column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        detail::Shapes::fill(painter, QRectF(rect()), Tokens::Radius::card, Tokens::Colors::cardBackground(palette()));
    }

private:
    QVBoxLayout* column_;
};

// Creates every widget before the first refresh(), which touches them all without null checks.
// Widgets made without a parent get one when they are added to a layout, so Qt's parent tree
// deletes them with the view.
ProjectsView::ProjectsView(AppModel& model, std::vector<ProjectUsage> projects, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , projects_(std::move(projects))
    , clock_([] { return Date::now(); }) {
    // Shared, because std::function needs a copyable target; the workspace lives as long as the
    // action that holds it.
    auto workspace = std::make_shared<Workspace>();
    reveal_ = [workspace](const std::string& path) { workspace->activateFileViewerSelecting(path); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Tokens::Space::medium));

    // A pick goes to the model alone. The view does not mark it itself but reads the window back
    // from the config in refresh().
    segments_ =
        new WindowSegments(model_.config().display.spendWindow, SpendWindow::presets(clock_(), Calendar::tallywick()),
                           [model = &model_](const SpendWindow& window) { model->setSpendWindow(window); });
    column->addWidget(segments_);

    auto* headerRow = new QHBoxLayout;
    header_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::secondaryText);
    headerLoading_ = loading(header_, false);
    headerRow->addWidget(headerLoading_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    sortButton_ = new SortButton(this);
    sortButton_->setAccessibleName(text(ProjectsViewModel::sortLabel));
    sortMenu_ = new Menu(sortButton_);
    sortButton_->setMenu(sortMenu_);
    sortChoices_ = new QActionGroup(sortMenu_);
    sortChoices_->setExclusive(true);
    headerRow->addWidget(sortButton_, 0, Qt::AlignVCenter);
    column->addLayout(headerRow);

    emptyNote_ = new detail::TokenLabel(text(ProjectsViewModel::emptyNote), Tokens::Typography::caption(),
                                        Tokens::Colors::tertiaryText);
    emptyNote_->setContentsMargins(0, static_cast<int>(Tokens::Space::medium), 0,
                                   static_cast<int>(Tokens::Space::medium));
    emptyNote_->setWordWrap(true);
    column->addWidget(emptyNote_);

    list_ = new ListCard(nullptr);
    listLoading_ = loading(list_, false);
    column->addWidget(listLoading_);

    toggle_ = new TextButton(this);
    connect(toggle_, &QAbstractButton::clicked, this, &ProjectsView::toggleShowsAll);
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    auto* footnote = new detail::TokenLabel(text(ProjectsViewModel::footnote), Tokens::Typography::caption(),
                                            Tokens::Colors::tertiaryText);
    footnote->setWordWrap(true);
    column->addWidget(footnote);

    // With this view as the receiver, Qt drops both connections when it is destroyed, so a model
    // that outlives the view does not call into it.
    connect(&model_, &AppModel::configChanged, this, &ProjectsView::refresh);
    connect(&model_, &AppModel::isChangingWindowChanged, this, &ProjectsView::refresh);
    refresh();
}

ProjectsView::~ProjectsView() = default;

void ProjectsView::setProjects(std::vector<ProjectUsage> projects) {
    projects_ = std::move(projects);
    refresh();
}

// The clock must be callable: refresh() calls it at once, and an empty std::function would throw.
void ProjectsView::setClock(std::function<Date()> clock) {
    clock_ = std::move(clock);
    refresh();
}

// Needs no refresh, since the rows reach reveal_ through the view at the moment of the click. An
// empty action is allowed and makes the menu item do nothing.
void ProjectsView::setRevealAction(PathAction reveal) {
    reveal_ = std::move(reveal);
}

// The defaults store wins whenever the model has one; localSort_ is then neither read nor written.
// An empty result means no sort was picked yet.
std::optional<std::string> ProjectsView::storedSort() const {
    if (UserDefaults* defaults = model_.defaults()) {
        return defaults->stringValue(ProjectsViewModel::sortKey);
    }
    return localSort_;
}

// The value must be stored before refresh(), which does not take the sort as an argument but reads
// it back through storedSort().
void ProjectsView::pickSort(ProjectUsage::Sort sort) {
    const std::string raw(rawValue(sort));
    if (UserDefaults* defaults = model_.defaults()) {
        defaults->setString(ProjectsViewModel::sortKey, raw);
    } else {
        localSort_ = raw;
    }
    refresh();
}

void ProjectsView::toggleShowsAll() {
    showsAll_ = !showsAll_;
    refresh();
}

void ProjectsView::refresh() {
    // Taken once, so the presets and the times in the rows are worked out from the same moment.
    const Date now = clock_();
    offered_ = ProjectsViewModel::sorts(projects_);
    // Needs the offered sorts of this same pass: once the last priced project is gone, a stored
    // cost sort has to give way before the ranking is made.
    sort_ = ProjectsViewModel::sortInForce(storedSort(), offered_);
    ranked_ = ProjectUsage::ranked(projects_, model_.spendWindowInterval(), sort_, Calendar::tallywick());

    // Yesterday's preset names a date, so a new day brings new presets.
    if (auto presets = SpendWindow::presets(now, Calendar::tallywick()); presets != segments_->model().presets()) {
        segments_->setPresets(std::move(presets));
    }
    segments_->setCurrent(model_.config().display.spendWindow);
    const bool changing = model_.isChangingWindow();
    header_->setText(QString::fromStdString(ProjectsViewModel::header(ranked_.size(), model_.spendWindowTitle())));
    headerLoading_->setLoading(changing);

    refreshSortMenu();

    // The note and the card exclude each other, both decided by the ranking over the window.
    // Projects may exist and still leave it empty.
    emptyNote_->setHidden(!ranked_.empty());
    listLoading_->setHidden(ranked_.empty());
    listLoading_->setLoading(changing);
    refreshRows(now);

    // No title means there is nothing to expand, so the button is emptied and hidden. The show-all
    // choice itself stays and applies again once there are enough folders.
    const auto toggle = ProjectsViewModel::toggleTitle(ranked_.size(), showsAll_);
    toggle_->setText(toggle ? QString::fromStdString(*toggle) : QString());
    toggle_->setHidden(!toggle);
}

// Replaces all the items and marks the one in force. Relies on offered_ and sort_ being up to
// date, so refresh() calls it after setting both.
void ProjectsView::refreshSortMenu() {
    // The menu is rebuilt while it is closed only; its items change with the offered sorts.
    for (QAction* action : sortChoices_->actions()) {
        // Safe to remove while looping, because actions() returns a copy of the group's list.
        sortChoices_->removeAction(action);
        sortMenu_->removeAction(action);
        // Deleted later, not now: a pick runs from this action's own triggered signal through
        // pickSort() and refresh() to here, and Qt still has to return into the sender.
        action->deleteLater();
    }
    for (const ProjectUsage::Sort sort : offered_) {
        QAction* item = sortMenu_->addAction(text(title(sort)));
        item->setCheckable(true);
        item->setChecked(sort == sort_);
        sortChoices_->addAction(item);
        // Listens to triggered, which setChecked() does not emit, so marking an item during the
        // rebuild cannot start another pick.
        connect(item, &QAction::triggered, this, [this, sort] { pickSort(sort); });
    }
    sortButton_->setText(text(title(sort_)));
    // The size hint is measured from the title, so the layout has to ask for it again.
    sortButton_->updateGeometry();
}

// Keeps a pool of rows and fits it to the number to show, then fills every row anew. With 12
// folders it holds 8 rows; showing all adds 4, and showing fewer deletes those 4 again.
void ProjectsView::refreshRows(Date now) {
    const size_t visible = ProjectsViewModel::visibleRows(ranked_.size(), showsAll_);
    auto copy = [](const std::string& path) { Pasteboard::setString(path); };
    auto reveal = [this](const std::string& path) {
        if (reveal_) {
            reveal_(path);
        }
    };
    while (rows_.size() < visible) {
        // Rules and rows are made in pairs, so the same index in rules_ and rows_ belongs together
        // and the rule sits just above its row.
        auto* rule = new RowRule(list_);
        auto* row = new ProjectRow(reveal, copy, list_);
        list_->column().addWidget(rule);
        list_->column().addWidget(row);
        rules_.push_back(rule);
        rows_.push_back(row);
    }
    while (rows_.size() > visible) {
        // Deleting a widget also takes it out of its parent and layout. The vectors hold plain
        // pointers, so the delete must come before the pop.
        delete rows_.back();
        delete rules_.back();
        rows_.pop_back();
        rules_.pop_back();
    }
    for (size_t index = 0; index < visible; ++index) {
        // Reused rows are filled too, since a new sort or window can put another folder at the
        // same place.
        rows_[index]->setProject(ranked_[index], sort_, now);
        // The first rule is hidden rather than left out, which keeps the pairs aligned.
        rules_[index]->setHidden(index == 0);
    }
    // The wrapper around the card may have measured it before these rows came; tell it at once
    // rather than at the next turn of the event loop, so a height asked for now is already right.
    list_->layout()->activate();
    list_->updateGeometry();
}

// The pointers hold only until the next refresh, which may delete rows from the end.
std::vector<const ProjectRow*> ProjectsView::visibleRows() const {
    return {rows_.begin(), rows_.end()};
}

QString ProjectsView::headerText() const {
    return header_->text();
}

QString ProjectsView::toggleTitle() const {
    // isHidden() tells whether the widget itself was hidden, so the answer is right even while the
    // whole view is not on screen; isVisible() would be false then.
    return toggle_->isHidden() ? QString() : toggle_->text();
}

bool ProjectsView::showsEmptyNote() const {
    return !emptyNote_->isHidden();
}

} // namespace tw
