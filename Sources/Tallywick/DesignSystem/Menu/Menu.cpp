// The menu's look is a proxy over the application's style that answers only for menus: margins,
// row sizes, the ground and the rows, all from the design system. Everything else (key handling,
// scrolling a menu taller than the screen, submenu timing) stays the platform's.
#include "DesignSystem/Menu/Menu.hpp"

#include "AppKit/WindowCompositing.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/Menu/MenuPlacement.hpp"
#include "DesignSystem/Menu/MenuRowLook.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Space between the menu's edge and its rows.
constexpr int margin = 6;

using Look = detail::MenuRowLook;

// Qt marks mnemonics with "&" and writes a literal one as "&&"; the rows show neither.
QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out.append(text[i]);
    }
    return out;
}

Look::Row rowOf(const QStyleOptionMenuItem& item) {
    Look::Row row;
    const qsizetype tab = item.text.indexOf(u'\t');
    row.title = withoutMnemonics(tab < 0 ? item.text : item.text.left(tab));
    if (tab >= 0) {
        row.shortcut = item.text.mid(tab + 1);
    }
    row.checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    row.reservesCheck = item.menuHasCheckableItems;
    row.enabled = item.state.testFlag(QStyle::State_Enabled);
    row.highlighted = item.state.testFlag(QStyle::State_Selected);
    row.hasSubmenu = item.menuItemType == QStyleOptionMenuItem::SubMenu;
    return row;
}

class MenuStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return margin;
        case PM_SubMenuOverlap:
            // The submenu's rows line up beside the row that opened it.
            return margin;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_Menu_MouseTracking:
        case SH_Menu_SpaceActivatesItem:
            return 1;
        case SH_Menu_FlashTriggeredItem:
        case SH_Menu_FadeOutOnHide:
        case SH_Menu_AllowActiveAndDisabled:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || item == nullptr) {
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            return {static_cast<int>(2 * Look::sidePadding), static_cast<int>(Look::separatorHeight())};
        }
        const Look::Row row = rowOf(*item);
        // The menu adds the widest shortcut's room on top of this; the row keeps the gap before it.
        const QSizeF natural = Look::size(row, item->font, 0);
        const double gap = row.shortcut.isEmpty() ? 0 : 2 * Look::spacing;
        return {static_cast<int>(std::ceil(natural.width() + gap)), static_cast<int>(std::ceil(natural.height()))};
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            const auto* menu = qobject_cast<const Menu*>(widget);
            const double radius = menu != nullptr ? menu->cornerRadius() : 0;
            GlassSurface::paintFloatingWindow(*painter, option->rect, VisualEffectMaterial::popover, radius,
                                              option->palette);
            return;
        }
        if (element == PE_FrameMenu) {
            return; // drawn with the panel
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) {
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || item == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            Look::paintSeparator(*painter, item->rect, item->palette);
            return;
        }
        painter->setRenderHint(QPainter::Antialiasing);
        // The finer of the widget's and the target's: a menu rendered into an image for a picture
        // keeps sharp symbols.
        const double ratio =
            std::max(widget != nullptr ? widget->devicePixelRatioF() : 1.0, painter->device()->devicePixelRatioF());
        Look::paint(*painter, item->rect, rowOf(*item), item->font, item->palette, ratio);
    }
};

// One style for every menu, owned by the application so that it outlives them all.
QStyle* menuStyle() {
    static QPointer<MenuStyle> style;
    if (style == nullptr) {
        style = new MenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

Menu::Menu(QWidget* parent)
    : QMenu(parent) {
    // Rounded only where the desktop shows what lies behind the corners; elsewhere they would be black.
    if (WindowCompositing::translucentWindows()) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setWindowFlag(Qt::NoDropShadowWindowHint);
    setStyle(menuStyle());
    setFont(Tokens::Typography::body());
}

Menu::Menu(const QString& title, QWidget* parent)
    : Menu(parent) {
    setTitle(title);
}

Menu* Menu::addSubmenu(const QString& title) {
    auto* submenu = new Menu(title, this);
    addMenu(submenu);
    return submenu;
}

double Menu::cornerRadius() const {
    return WindowCompositing::cornerRadius(Tokens::Radius::popover, testAttribute(Qt::WA_TranslucentBackground));
}

void Menu::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    keepInside();
}

void Menu::keepInside() {
    QWidget* owner = parentWidget();
    // A submenu is placed beside its row by the menu that opens it.
    if (qobject_cast<QMenu*>(owner) != nullptr) {
        return;
    }
    QRect window;
    std::optional<QRect> anchor;
    if (owner != nullptr) {
        const QWidget* top = owner->window();
        window = QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
        if (qobject_cast<QAbstractButton*>(owner) != nullptr) {
            anchor = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        }
    }
    const QRect wanted = geometry();
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr) {
        screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    }
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QPoint at = MenuPlacement::origin(wanted, window, available, anchor);
    if (at != wanted.topLeft()) {
        move(at);
    }
}

} // namespace tw
