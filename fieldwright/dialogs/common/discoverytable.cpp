#include "discoverytable.h"

#include <QIcon>
#include <QString>
#include <QTableWidget>

#include "kxdebug.h"
#include "signalstrengthitem.h"

namespace discoverytable {

int signalLevel(int rssi)
{
    if (rssi >= -56)
        return 5;
    if (rssi >= -62)
        return 4;
    if (rssi >= -68)
        return 3;
    if (rssi >= -74)
        return 2;
    return 1;
}

QString signalIconPath(int rssi)
{
    // Named in full, so that the resource check finds each picture.
    static const char* const bars[] = {":/Icons/signal1.png", ":/Icons/signal2.png", ":/Icons/signal3.png",
                                       ":/Icons/signal4.png", ":/Icons/signal5.png"};
    return QString::fromLatin1(bars[signalLevel(rssi) - 1]);
}

void setSignalIcon(QTableWidgetItem* item, int rssi)
{
    item->setData(Qt::DecorationRole, QIcon(signalIconPath(rssi)));
}

bool report(QTableWidget* table, const QString& sn, quint16 address, int rssi,
            const std::function<void(QTableWidgetItem* sn, QTableWidgetItem* signal)>& dress, bool quiet)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* snItem = table->item(row, 0);
        QTableWidgetItem* signal = table->item(row, 1);
        if (snItem && signal && snItem->text() == sn) {
            signal->setData(Qt::UserRole, rssi);
            setSignalIcon(signal, rssi);
            table->resizeColumnToContents(1);
            table->sortByColumn(1, Qt::DescendingOrder);
            return false;
        }
    }
    auto* snItem = new QTableWidgetItem(sn);
    snItem->setData(Qt::UserRole, int(address));
    auto* signal = new SignalStrengthItem;
    signal->setData(Qt::UserRole, rssi);
    setSignalIcon(signal, rssi);
    if (dress)
        dress(snItem, signal);
    const bool blocked = quiet && table->blockSignals(true);
    // Sorting would move the row while it is filled.
    table->setSortingEnabled(false);
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, snItem);
    table->setItem(row, 1, signal);
    table->setSortingEnabled(true);
    if (quiet)
        table->blockSignals(blocked);
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
    table->sortByColumn(1, Qt::DescendingOrder);
    return true;
}

void empty(QTableWidget* table)
{
    const bool blocked = table->blockSignals(true);
    table->clearContents();
    table->setRowCount(0);
    table->blockSignals(blocked);
}

QTableWidgetItem* serialItem(QTableWidget* table, int row)
{
    QTableWidgetItem* item = table->item(row, 0);
    if (!item)
        KXDebug(700, Q_FUNC_INFO) << "Bug: No item found";
    return item;
}

QTableWidgetItem* selectedSerialItem(QTableWidget* table, bool* anySelected)
{
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (anySelected)
        *anySelected = !selected.isEmpty();
    return selected.isEmpty() ? nullptr : serialItem(table, selected.first()->row());
}

quint64 serialOf(const QTableWidgetItem* item)
{
    bool ok = false;
    return item->text().toULongLong(&ok, 16);
}

quint16 addressOf(const QTableWidgetItem* item)
{
    return quint16(item->data(Qt::UserRole).toUInt() & 0xFFFF);
}

} // namespace discoverytable
