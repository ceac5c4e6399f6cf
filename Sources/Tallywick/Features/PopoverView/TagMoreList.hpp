// The More list of the tag filter bar: a search field over a scrolling list of every tag (at most
// 260 px tall, 220 px wide), the active tag ticked, and "No tag matches" when the search finds
// nothing. A row hands its tag to the owner; the list itself changes no filter.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class PresetRow;

class TagMoreList : public QWidget {
    Q_OBJECT

public:
    TagMoreList(std::vector<std::string> tags, std::optional<std::string> activeTag,
                std::function<void(const std::string&)> onPick, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return field_; }
    const std::vector<PresetRow*>& rows() const { return rows_; }
    // "No tag matches", shown only when the search finds nothing.
    QLabel* noMatch() const { return noMatch_; }

private:
    void showMatches();

    std::vector<std::string> tags_;
    std::optional<std::string> activeTag_;
    std::function<void(const std::string&)> onPick_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QLabel* noMatch_;
    std::vector<PresetRow*> rows_;
};

} // namespace tw
