// One provider of the catalogue on a glass card: dot, name, how many accounts use it and an "Add"
// button; the meter line; the local-file note and the caveat; the documented endpoints with their
// purposes as tooltips; and the documentation link.
#pragma once

#include "DesignSystem/GlassCard.hpp"

#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace tw {

struct ProviderDescriptor;
namespace detail {
class TokenLabel;
} // namespace detail

class ProviderCard : public GlassCard {
    Q_OBJECT

public:
    // `onAdd` opens the add-account sheet; `openLink` shows the documentation address.
    ProviderCard(const ProviderDescriptor& descriptor, std::function<void()> onAdd,
                 std::function<void(const std::string&)> openLink, QWidget* parent = nullptr);

    void setAccountCount(const std::string& text);

    // The parts, for tests.
    QPushButton* addButton() const { return add_; }
    detail::TokenLabel* countLabel() const { return count_; }
    // The "Listed only" capsule beside the name; null for a provider this build reads.
    QWidget* listedOnlyMark() const { return mark_; }
    detail::TokenLabel* meterLabel() const { return meter_; }
    const std::vector<detail::TokenLabel*>& noteLabels() const { return notes_; }
    const std::vector<detail::TokenLabel*>& endpointLabels() const { return endpoints_; }
    // Null without a usable documentation address.
    detail::TokenLabel* documentationLink() const { return link_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPushButton* add_ = nullptr;
    detail::TokenLabel* count_ = nullptr;
    QWidget* mark_ = nullptr;
    detail::TokenLabel* meter_ = nullptr;
    std::vector<detail::TokenLabel*> notes_;
    std::vector<detail::TokenLabel*> endpoints_;
    detail::TokenLabel* link_ = nullptr;
};

} // namespace tw
