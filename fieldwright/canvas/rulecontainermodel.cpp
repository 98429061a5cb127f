/*
 * Answers a view's questions about the lighting rules by looking up the rule at the index's row on
 * each call, so no cell text is kept here. The role picks between identity, font, raw delay and
 * display text; only display text depends on the column.
 */
#include "rulecontainermodel.h"

#include <QCoreApplication>
#include <QFont>

#include "rvmodel.h"
#include "rvrule.h"
#include "tabletext.h"

namespace {

const char* const s_headers[] = {QT_TR_NOOP("Name"), QT_TR_NOOP("Active Level"), QT_TR_NOOP("Inactive Level"), QT_TR_NOOP("Delay")};

}  // namespace

RuleContainerModel::RuleContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::Rules, parent, s_headers)
{
}

int RuleContainerModel::columnCount(const QModelIndex&) const
{
    return 4;
}

QVariant RuleContainerModel::data(const QModelIndex& index, int role) const
{
    // A missing model, or an index outside the table, gives an empty value before any rule is
    // looked up.
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    RVRule* r = m_rvModel->m_rules.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(r->m_uuid.toString());
    if (role == Qt::FontRole)
        return cellFont();
    // The delay as a plain number, the same for each column, since column 3 shows it only as
    // formatted text.
    if (role == Qt::UserRole + 2)
        return r->m_delay;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0: return r->m_name;
    case 1: return QString::number(r->m_activeLevel);
    case 2: return QString::number(r->m_inactiveLevel);
    case 3: return convertDelayToStr(r->m_delay);
    default: return QVariant();
    }
}
