// A caption above a form control and an optional help line below it, so every form lines up alike.
#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace tw {

class LabelledField : public QWidget {
    Q_OBJECT

public:
    // Takes `content` (the control) as its child.
    LabelledField(const std::string& title, std::optional<std::string> help, QWidget* content,
                  QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

} // namespace tw
