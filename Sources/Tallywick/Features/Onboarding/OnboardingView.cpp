// A plain stand-in for the first-run walkthrough: a greeting and a button that finishes it. The full
// walkthrough replaces this file.
#include "Features/Onboarding/OnboardingView.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

struct OnboardingView::Parts {};

OnboardingView::OnboardingView(AppModel& model, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onFinish_(std::move(onFinish)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    auto* label = new QLabel(QStringLiteral("Welcome to Tallywick"), this);
    QFont font = label->font();
    font.setPixelSize(22);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, [this] {
        if (onFinish_) {
            onFinish_();
        }
    });
    layout->addWidget(done, 0, Qt::AlignRight);
}

OnboardingView::~OnboardingView() = default;

} // namespace tw
