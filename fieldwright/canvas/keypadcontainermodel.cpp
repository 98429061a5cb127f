/*
 * Shows the map model's keypads as table rows, reading each cell from the record when a view asks.
 * A record that is added gets its position signal connected, and a later move is announced for the
 * row with the same id.
 */
#include "keypadcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "keypad.h"
#include "rvmodel.h"

namespace {

// These positions are the column numbers used in data() and by the sort proxy, so a new column
// means changing all of them.
const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("IP Addr."), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

KeypadContainerModel::KeypadContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Keypads, parent, s_headers)
{
}

int KeypadContainerModel::columnCount(const QModelIndex&) const
{
    return 6;
}

QVariant KeypadContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Keypad* r = m_rvModel->m_keypads.at(index.row());
    // Rows are known by the numeric id, not by a uuid; slotXYPositionChanged() reads it back with
    // toUInt().
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_id);
    if (role == Qt::FontRole)
        return cellFont();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->m_name;
    case 1: return hex8(r->m_sn);
    case 2: return r->m_ipAddress;
    case 3: return num(r->x());
    case 4: return num(r->y());
    case 5: return r->m_description;
    default: return QVariant();
    }
}

void KeypadContainerModel::addedKeypad(Keypad* record)
{
    if (record)
        connect(record, &Keypad::signalXYPositionChanged, this, &KeypadContainerModel::slotXYPositionChanged);
}

void KeypadContainerModel::recordAdded(QObject* record)
{
    // The cast gives null for an object of another class, which addedKeypad() ignores.
    addedKeypad(qobject_cast<Keypad*>(record));
}

void KeypadContainerModel::slotXYPositionChanged(unsigned int id)
{
    announceRowOf([&](const QVariant& ident) { return ident.toUInt() == id; });
    emit signalKeypadDataChanged(true);
}
