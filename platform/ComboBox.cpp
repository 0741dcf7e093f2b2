// The pick-only drop-down list (see ComboBox.h).
#include "platform/ComboBox.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemHeight = 16;
// 16 rows of kItemHeight: a list of 130 exponents opens as a 256-pixel column that
// fits any screen, long enough to pick from without scrolling much.
constexpr int kVisibleItems = 16;

// Draws each item as plain text at a fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};

} // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new FixedHeightDelegate(this));
    setMaxVisibleItems(kVisibleItems);
    // Styles that open the list over the current item (Fusion among them) ignore
    // the visible-item count; this property asks for the plain drop-down list.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list was made for the style's own popup, which scrolls by arrows at its
    // ends and hides the scroll bar; the plain list shows it, so that a list opened
    // at its first screenful tells how much more follows.
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
