// The gallery's rows: one per kind, its sizes side by side.
#include "GalleryDialog.hpp"

#include "Support/Widget/Timelines.hpp"
#include "WidgetTile.hpp"

#include "AppKit/Appearance.hpp"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {
namespace {

// Builds the whole dialog once, in the constructor: an outer loop over the kinds adds name,
// description and a row of sizes, and an inner loop adds a column with picture, mark and button
// for each family. The pictures are still images rendered from one shared preview entry, so they
// do not follow later changes of palette or screen scale. A click leaves the dialog as
// addRequested, and placing the widget is up to whoever is connected to that signal.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

GalleryDialog::GalleryDialog(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Tallywick Widgets"));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setSpacing(18);
    const SnapshotEntry preview = Timelines::previewEntry();
    // Rendering at the dialog's own pixel ratio gives the tiles the pixels a high-density screen
    // can show.
    const double scale = devicePixelRatioF();
    for (const WidgetKind& kind : WidgetKind::all()) {
        auto* name = new QLabel(text(kind.displayName));
        QFont bold = name->font();
        bold.setBold(true);
        bold.setPixelSize(15);
        name->setFont(bold);
        auto* description = new QLabel(text(kind.description));
        rows->addWidget(name);
        rows->addWidget(description);
        auto* sizes = new QHBoxLayout;
        sizes->setSpacing(14);
        for (const WidgetFamily family : kind.families) {
            auto* column = new QVBoxLayout;
            column->setSpacing(6);
            auto* picture = new QLabel;
            QPixmap pixmap = QPixmap::fromImage(WidgetTile::render(kind.id, family, preview, palette(), scale));
            picture->setPixmap(pixmap);
            column->addWidget(picture);
            // The figures are made up, and say so as the walkthrough's sample tiles do.
            auto* example = new QLabel(QString::fromLatin1(exampleMark));
            example->setObjectName(QStringLiteral("exampleMark"));
            QFont small = example->font();
            small.setPixelSize(9);
            small.setWeight(QFont::Medium);
            example->setFont(small);
            example->setForegroundRole(QPalette::PlaceholderText);
            column->addWidget(example, 0, Qt::AlignHCenter);
            auto* add = new QPushButton(QStringLiteral("Add %1").arg(text(WidgetKind::familyName(family))));
            // The id and family are captured by value because the click comes long after the loop
            // variables are gone.
            connect(add, &QPushButton::clicked, this,
                    [this, id = kind.id, family] { Q_EMIT addRequested(id, family); });
            column->addWidget(add, 0, Qt::AlignHCenter);
            // A shorter size keeps its mark and button right under its picture.
            column->addStretch(1);
            sizes->addLayout(column);
        }
        // The trailing stretch takes the spare width, so a kind with few sizes keeps them together
        // at the left.
        sizes->addStretch(1);
        rows->addLayout(sizes);
    }
    auto* scroll = new QScrollArea;
    // The content already has its filled layout here, and the scroll area takes ownership of it.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so the box emits rejected rather than accepted when it is
    // pressed.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    resize(1000, 720);
}

} // namespace tw
