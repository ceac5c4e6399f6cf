// The recap stand-in's view.
#include "Features/Wrapped/WrappedView.hpp"

#include "App/AppModel.hpp"
#include "Features/Wrapped/WrappedRecap.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace tw {

WrappedView::WrappedView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model) {
    const WrappedRecap recap(model_.states(), model_.spendWindowInterval(), model_.spendWindowTitle(),
                             Calendar::tallywick());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    auto* title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setText(QString::fromStdString("Your Wrapped: " + recap.title));
    QFont font = title->font();
    font.setPixelSize(24);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    for (const std::string& slide : recap.slides) {
        auto* line = new QLabel(this);
        line->setTextFormat(Qt::PlainText);
        line->setText(QString::fromStdString(slide));
        layout->addWidget(line);
    }
    layout->addStretch(1);
}

WrappedView::~WrappedView() = default;

} // namespace tw
