#pragma once
// The "Signal" cell of the discovery tables: sorts by the signal strength in
// dBm held in its user role, not by its (empty) text.

#include <QTableWidgetItem>

class SignalStrengthItem : public QTableWidgetItem
{
public:
    SignalStrengthItem() : QTableWidgetItem(0) {}
    bool operator<(const QTableWidgetItem& other) const override;
};
