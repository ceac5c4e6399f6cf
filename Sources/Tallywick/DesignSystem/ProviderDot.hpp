// Identifies an account's provider: its logo, tinted in the secondary text colour in a box twice the
// dot's size, when one is installed; otherwise a dot in the provider's brand colour with a faint edge.
#pragma once

#include "DesignSystem/Tokens.hpp"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class QPainter;

namespace tw {

class ProviderDot : public QWidget {
    Q_OBJECT

public:
    // Without a provider id no logo is looked for.
    ProviderDot(uint32_t hex, std::optional<std::string> providerID, double size = Tokens::Size::providerDot,
                QWidget* parent = nullptr);

    bool showsLogo() const { return !logo_.isNull(); }
    QSize sizeHint() const override;

    // Draws `logo` as a template (only its shape counts) in `color`, fitted into `box`.
    static void paintTemplate(QPainter& painter, const QRectF& box, const QImage& logo, const QColor& color);
    static void paintDot(QPainter& painter, const QRectF& box, uint32_t hex, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t hex_;
    double size_;
    QImage logo_;
};

} // namespace tw
