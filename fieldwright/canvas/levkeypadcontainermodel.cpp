/*
 * Shows the map model's LevKeypad records as table rows, with a status picture in column 0 and
 * text in the others. Cells are read from the record at the time of the call, and the status is
 * asked of the record together with the model. A position change reported by an added record is
 * announced for its row and then passed on as a general change signal.
 */
#include "levkeypadcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "levkeypad.h"
#include "rvmodel.h"

namespace {

// Column 0 has no title since it holds only the status picture, which shifts the text columns to 1
// through 6.
const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Network"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

}  // namespace

LevKeypadContainerModel::LevKeypadContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::LevKeypads, parent, s_headers)
{
}

int LevKeypadContainerModel::columnCount(const QModelIndex&) const
{
    return 7;
}

QVariant LevKeypadContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    LevKeypad* r = m_rvModel->m_levKeypads.at(index.row());
    // The identity is a QUuid here and not its text, so a reader of this role must convert it with
    // toUuid().
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid);
    if (role == Qt::FontRole)
        return cellFont();
    if ((role == Qt::DecorationRole || role == Qt::ToolTipRole) && index.column() == 0) {
        // The index is the status number from getIcon(), so the order must follow those numbers.
        static const char* const tips[] = {
            QT_TR_NOOP("Unprogrammed Keypad"),
            QT_TR_NOOP("Programmed Keypad - matches Map"),
            QT_TR_NOOP("Programmed Keypad - matches Map, verification pending"),
            QT_TR_NOOP("Programmed Keypad - doesn't match Map"),
            QT_TR_NOOP("Programmed Keypad - doesn't match Map, verification pending"),
            QT_TR_NOOP("Programmed Keypad - matches Map, needs Lighting Sensor Configuration"),
            QT_TR_NOOP("Failed to communicate with Keypad on last attempt")};
        const int icon = r->getIcon(m_rvModel);
        if (role == Qt::DecorationRole)
            return statusIcon(icon);
        // The range check guards the seven-entry table: status 3 gives the "doesn't match Map"
        // text, while -1 or 7 gives an empty tip.
        return icon >= 0 && icon <= 6 ? tr(tips[icon]) : QString();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 1: return r->m_mapName;
    case 2: return r->getSNStr();
    case 3: return r->m_networkId;
    case 4: return num(r->x());
    case 5: return num(r->y());
    case 6: return r->m_description;
    default: return QVariant();
    }
}

void LevKeypadContainerModel::addedLevKeypad(LevKeypad* record)
{
    if (record)
        connect(record, &LevKeypad::signalXYPositionChanged, this, &LevKeypadContainerModel::slotXYPositionChanged);
}

void LevKeypadContainerModel::recordAdded(QObject* record)
{
    addedLevKeypad(qobject_cast<LevKeypad*>(record));
}

void LevKeypadContainerModel::slotXYPositionChanged(QUuid id)
{
    announceRowOf([&](const QVariant& ident) { return ident.toUuid().toString() == id.toString(); });
    emit signalLevKeypadDataChanged(true);
}
