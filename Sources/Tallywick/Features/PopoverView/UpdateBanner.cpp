// The update strip's binding.
#include "Features/PopoverView/UpdateBanner.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/PopoverShellRules.hpp"
#include "Features/PopoverView/TextButton.hpp"
#include "OpenExternalURL.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tw {
namespace {

// The download symbol in the accent colour, beside caption text.
class DownloadMark final : public QWidget {
public:
    DownloadMark() {
        // Rounded up so that the widget is not smaller than the symbol's box: 15.2 becomes 16.
        const int side = static_cast<int>(std::ceil(SymbolTable::boxSize(13)));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QRectF(rect()),
                          SymbolTable::image("arrow.down.circle", 13, Appearance::accentColor(palette()),
                                             SymbolWeight::medium, devicePixelRatioF()));
    }
};

} // namespace

UpdateBanner::UpdateBanner(std::function<bool(const URL&)> open, QWidget* parent)
    : QWidget(parent)
    , open_(open ? std::move(open) : std::function<bool(const URL&)>(openExternalURL))
    , message_(new detail::TokenLabel(QString(), Tokens::Typography::caption(), Tokens::Colors::primary))
    , download_(new detail::TextButton(QStringLiteral("Download"))) {
    setObjectName(QStringLiteral("updateBanner"));
    download_->setObjectName(QStringLiteral("download"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new DownloadMark, 0, Qt::AlignVCenter);
    // Ignoring the text's natural width keeps a long message from widening the banner. With its
    // stretch of 1 the label gets the room that the mark and the button leave.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(message_, 1);
    row->addSpacing(4);
    row->addWidget(download_, 0, Qt::AlignVCenter);
    connect(download_, &QPushButton::clicked, this, [this] {
        // Applies the same rule that decides the button's visibility, so an address it turns down
        // is not opened even if the click is triggered from code while the button is hidden.
        if (update_ && PopoverShellRules::offersDownload(*update_)) {
            (void)open_(update_->downloadURL);
        }
    });
}

// Keeps its own copy of the update because the click handler reads the address later. Passing none
// clears the text and hides the button, but the strip itself stays as it is: showing or hiding it
// is left to the owner.
void UpdateBanner::setUpdate(const std::optional<AvailableUpdate>& update) {
    update_ = update;
    message_->setText(update ? QString::fromStdString(PopoverShellRules::bannerText(*update)) : QString());
    download_->setVisible(update && PopoverShellRules::offersDownload(*update));
}

} // namespace tw
