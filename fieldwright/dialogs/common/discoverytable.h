#pragma once
// The table of the devices a discovery round heard from, as the adding
// wizards show it: the serial number in column 0 (its short address in the
// user role) and the signal in column 1, strongest first.

#include <QtGlobal>

#include <functional>

class QString;
class QTableWidget;
class QTableWidgetItem;

namespace discoverytable {

// The bars of a signal in dBm: 5 at -56 and above, then one less every 6 dB, 1 below -74.
int signalLevel(int rssi);
// The picture of those bars, one for each level.
QString signalIconPath(int rssi);
void setSignalIcon(QTableWidgetItem* item, int rssi);

// An answer of a device: the row of its serial number takes the new signal,
// else a row is added, its two items given to `dress` before they are placed
// (with the table's signals blocked meanwhile when `quiet`). True for a new row.
bool report(QTableWidget* table, const QString& sn, quint16 address, int rssi,
            const std::function<void(QTableWidgetItem* sn, QTableWidgetItem* signal)>& dress, bool quiet = false);

// Every row gone, quietly (no selection signal).
void empty(QTableWidget* table);

// The serial number item of a row; a missing one is logged as a bug.
QTableWidgetItem* serialItem(QTableWidget* table, int row);
// The serial number item of the first selected row, or nullptr; `anySelected`
// tells a selection whose row has no item from none.
QTableWidgetItem* selectedSerialItem(QTableWidget* table, bool* anySelected = nullptr);
// The serial number (hexadecimal text) and short address of a row's item.
quint64 serialOf(const QTableWidgetItem* item);
quint16 addressOf(const QTableWidgetItem* item);

} // namespace discoverytable
