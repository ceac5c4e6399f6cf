// The providers section of the settings window: every provider this build knows, grouped, with a
// search field, a row of group chips and one card per provider whose "Add" button opens the
// add-account sheet preset to it. The cards are built once; a search or a chip only hides and
// shows them, so typing stays quick over the whole catalogue.
#pragma once

// The moc of this Qt release cannot parse the concepts the model headers use; it needs none of them.
#ifndef Q_MOC_RUN
#include "DesignSystem/SheetSlot.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderID.hpp"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QScrollArea;
class QToolButton;

namespace tw {

class AppModel;
class ProviderCard;
class ProviderFilterChip;
namespace detail {
class TokenLabel;
} // namespace detail

class ProvidersPane : public QWidget {
    Q_OBJECT

public:
    // Opens an address in the browser (https only); the sheet maker builds the add-account sheet.
    using OpenLink = std::function<void(const std::string&)>;
    using MakeSheet = std::function<QDialog*(AppModel&, ProviderID, QWidget* parent)>;

    explicit ProvidersPane(AppModel& model, QWidget* parent = nullptr);
    // For tests and previews: another catalogue, opener and sheet.
    ProvidersPane(AppModel& model, std::vector<ProviderDescriptor> catalogue, OpenLink openLink, MakeSheet makeSheet,
                  QWidget* parent = nullptr);
    ~ProvidersPane() override;

    static std::string meterLine(const ProviderDescriptor& descriptor);

    // View state.
    const std::string& query() const { return query_; }
    const std::optional<std::string>& group() const { return group_; }
    const std::optional<ProviderID>& adding() const { return adding_; }
    void setQuery(const std::string& query);
    void setGroup(const std::optional<std::string>& group);
    void add(ProviderID provider);

    // The parts, for tests and the gallery.
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    const std::vector<ProviderFilterChip*>& chips() const { return chips_; }
    detail::TokenLabel* countLabel() const { return count_; }
    detail::TokenLabel* emptyLabel() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The card of catalogue position `index`; null for a provider no section lists.
    ProviderCard* card(size_t index) const { return cards_[index]; }
    // The section headers in order, one per group present in the catalogue.
    const std::vector<QWidget*>& headers() const { return headers_; }
    QDialog* addSheet() const { return sheet_.shown(); }

private:
    QWidget* buildFilterBar();
    QWidget* buildList();
    void applyFilter();
    void refreshCounts();

    AppModel& model_;
    std::vector<ProviderDescriptor> catalogue_;
    OpenLink openLink_;
    MakeSheet makeSheet_;

    std::string query_;
    std::optional<std::string> group_;
    std::optional<ProviderID> adding_;

    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    std::vector<ProviderFilterChip*> chips_;
    std::vector<std::optional<std::string>> chipGroups_;
    detail::TokenLabel* count_ = nullptr;
    detail::TokenLabel* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<ProviderCard*> cards_;
    std::vector<QWidget*> headers_;
    std::vector<std::string> headerGroups_;
    SheetSlot<QDialog> sheet_;
};

} // namespace tw
