#include "rulecontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("Active Level"), QT_TR_NOOP("Inactive Level"), QT_TR_NOOP("Delay")};

[[maybe_unused]] QString num(double v)
{
    return QStringLiteral("%1").arg(v, 0, 'g', 6);
}

[[maybe_unused]] QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

RuleContainerModel::RuleContainerModel(QObject* parent) : RVContainerModel(RVContainerModel::Rules, parent)
{
}

int RuleContainerModel::columnCount(const QModelIndex&) const
{
    return 4;
}

Qt::ItemFlags RuleContainerModel::flags(const QModelIndex&) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant RuleContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section < 0 || section >= int(std::size(s_headers)) || !s_headers[section])
        return QVariant();
    return tr(s_headers[section]);
}

QVariant RuleContainerModel::data(const QModelIndex& index, int role) const
{
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    RVRule* r = m_rvModel->m_rules.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid.toString());
    if (role == Qt::FontRole) {
        QFont f;
        f.setPointSize(11);
        return f;
    }
    if (role == Qt::UserRole + 2)
        return r->m_delay;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->m_name;
    case 1: return QString::number(r->m_activeLevel);
    case 2: return QString::number(r->m_inactiveLevel);
    case 3: return QString::number(r->m_delay);
    default: return QVariant();
    }
}
