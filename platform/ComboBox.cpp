#include "ComboBox.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace {

// Draws each item as plain text at a fixed height of 16 pixels.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
    }
};

} // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new FixedHeightDelegate(this));
}
