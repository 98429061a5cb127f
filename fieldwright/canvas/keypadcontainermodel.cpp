#include "keypadcontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("IP Addr."), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Description")};

[[maybe_unused]] QString num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

[[maybe_unused]] QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

KeypadContainerModel::KeypadContainerModel(QObject* parent) : RVContainerModel(RVContainerModel::Keypads, parent)
{
}

int KeypadContainerModel::columnCount(const QModelIndex&) const
{
    return 6;
}

Qt::ItemFlags KeypadContainerModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant KeypadContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(std::size(s_headers)) || !s_headers[section])
        return QVariant();
    return tr(s_headers[section]);
}

QVariant KeypadContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    Keypad* r = m_rvModel->m_keypads.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_id);
    if (role == Qt::FontRole) {
        QFont f;
        f.setPointSize(11);
        return f;
    }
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
    addedKeypad(qobject_cast<Keypad*>(record));
}

void KeypadContainerModel::slotXYPositionChanged(unsigned int id)
{
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant ident = data(index(row, 0), Qt::UserRole);
        if (ident.toUInt() == id) {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
            break;
        }
    }
    emit signalKeypadDataChanged(true);
}
