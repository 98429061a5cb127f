/*
 * Answers each size query with a constant, without reading the model.
 */
#include "customitemdelegate.h"

QSize CustomItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(50, 20);
}
