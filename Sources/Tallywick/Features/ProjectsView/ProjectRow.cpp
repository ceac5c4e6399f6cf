// The folder row's widgets and its context menu.
#include "Features/ProjectsView/ProjectRow.hpp"

#include "DesignSystem/ElidedLabel.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/ProjectsView/ProjectsViewModel.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace tw {

namespace {

// The constructor builds the labels and the context menu once, and setProject fills them from
// texts worked out by ProjectRowModel, as often as the row is given a folder. The stored texts
// link the two: the menu actions read the path from them when triggered, so they act on the folder
// set last. Before the first setProject the labels are empty.
QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

QString text(std::string_view value) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

ProjectRow::ProjectRow(PathAction onReveal, PathAction onCopy, QWidget* parent)
    : QWidget(parent)
    , onReveal_(std::move(onReveal))
    , onCopy_(std::move(onCopy)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    name_ = new detail::ElidedLabel(QString(), semibold(Tokens::Typography::body()), Tokens::Colors::primary);
    // Cutting the middle keeps both ends readable: the start of the branch and the time that
    // follows it.
    place_ = new detail::ElidedLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText,
                                     Qt::ElideMiddle);
    left->addWidget(name_);
    left->addWidget(place_);
    // The left column takes the spare width and its labels shorten when space is tight, while the
    // right column with the figures has no stretch.
    row->addLayout(left, 1);
    // Comes to 0 while the row's spacing is 8, and makes up the difference if that spacing is made
    // smaller.
    row->addSpacing(8 - row->spacing());

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    headline_ = new detail::TokenLabel(QString(), semibold(Tokens::Typography::body()), Tokens::Colors::primary);
    headline_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detail_ = new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    detail_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(headline_, 0, Qt::AlignRight);
    right->addWidget(detail_, 0, Qt::AlignRight);
    row->addLayout(right, 0);

    menu_ = new Menu(this);
    // The path is read at the moment of the click, not captured here, since the row may have been
    // given another folder since. Without a callback the entry does nothing.
    connect(menu_->addAction(text(ProjectsViewModel::revealTitle)), &QAction::triggered, this, [this] {
        if (onReveal_) {
            onReveal_(texts_.path);
        }
    });
    connect(menu_->addAction(text(ProjectsViewModel::copyTitle)), &QAction::triggered, this, [this] {
        if (onCopy_) {
            onCopy_(texts_.path);
        }
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal reports the position in the row's own coordinates, whereas a menu pops up at a
    // screen position, hence the mapping.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(mapToGlobal(at)); });
}

ProjectRow::~ProjectRow() = default;

QString ProjectRow::shownPlace() const {
    return place_->shownText();
}

void ProjectRow::setProject(const ProjectUsage::Ranked& ranked, ProjectUsage::Sort sort, Date now) {
    // Stored first, as the labels, the tooltip, the accessible name and later the menu actions all
    // take their text from here.
    texts_ = ProjectRowModel::texts(ranked, sort, now);
    name_->setText(QString::fromStdString(texts_.name));
    place_->setText(QString::fromStdString(texts_.place));
    headline_->setText(QString::fromStdString(texts_.headline));
    detail_->setText(QString::fromStdString(texts_.detail));
    // Tooltips guess at rich text; a path is always shown as written, markup characters included.
    setToolTip(QStringLiteral("<span style=\"white-space:pre\">") +
               QString::fromStdString(texts_.path).toHtmlEscaped() + QStringLiteral("</span>"));
    // Lets a screen reader speak the row as one phrase, leaving out the branch line and the full
    // path.
    setAccessibleName(QString::fromStdString(texts_.name + ", " + texts_.headline + ", " + texts_.detail));
}

} // namespace tw
