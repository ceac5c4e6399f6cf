// A placed widget's settings: the one choice its kind offers (a tag, an account or a figure), listed
// from the snapshot file, with the current choice selected.
#pragma once

#include "Support/Widget/WidgetKind.hpp"

#include <QComboBox>
#include <QDialog>

#include <filesystem>
#include <optional>
#include <string>

namespace tw {

class WidgetSettingsDialog : public QDialog {
    Q_OBJECT

public:
    WidgetSettingsDialog(WidgetKind::Id kind, const std::optional<std::string>& current,
                         const std::optional<std::filesystem::path>& snapshotFile, QWidget* parent = nullptr);

    // The chosen entity's id; absent for "no tag" or an empty list.
    std::optional<std::string> choice() const;
    QComboBox* choices() const { return choices_; }

private:
    QComboBox* choices_;
};

} // namespace tw
