/*
 * Compares user-role integers: -80 sorts before -50, missing data as 0.
 */
#include "signalstrengthitem.h"

bool SignalStrengthItem::operator<(const QTableWidgetItem& other) const
{
    return data(Qt::UserRole).toInt() < other.data(Qt::UserRole).toInt();
}
