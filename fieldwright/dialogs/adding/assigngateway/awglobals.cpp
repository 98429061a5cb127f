/*
 * Small rules that the wizard's pages apply alike, together with the three globals that carry the
 * chosen gateway, its accepted name and its accepted network from page to page. The name checks
 * show their own warning on the calling page, so a caller just stops when they answer true. The
 * index layout built by fillNetworkList is what networkChosen tests.
 */
#include "awglobals.h"

#include <QComboBox>
#include <QCoreApplication>

#include "gateway.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"

Gateway* g_aw_Gateway = nullptr;
QString g_aw_new_Gateway_name;
QString g_aw_new_Gateway_networkID = QStringLiteral(" ");

namespace assigngateway {

namespace {

// Free functions have no QObject tr(), so the texts here are looked up in the "AssignWizard"
// context.
QString tr(const char* text)
{
    return QCoreApplication::translate("AssignWizard", text);
}

}  // namespace

QString pictureFor(Gateway* gateway)
{
    return gateway && gateway->getProtocolName() == QLatin1String("SerialNet") ? QStringLiteral(":/Icons/portal5.png")
                                                                               : QStringLiteral(":/Icons/portal6.png");
}

// The prompt takes index 0 and the separator index 1, so the first id lands at index 2.
void fillNetworkList(QComboBox* combo, const QStringList& nwids)
{
    combo->clear();
    combo->addItem(tr("Select Network"));
    combo->insertSeparator(1);
    for (const QString& nwid : nwids)
        combo->addItem(nwid);
}

bool networkChosen(const QComboBox* combo)
{
    // An empty combo reports -1, which fails here as the prompt and the separator do.
    return combo->currentIndex() > 1;
}

// Eight is a minimum width: 0x1a2b gives "00001a2b", and a larger value keeps its extra digits.
QString hex8(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

bool isDuplicateName(QWidget* page, RVModel* model, const QString& name, quint64 referenceSn)
{
    QString kind;
    for (RVZone* z : std::as_const(model->m_zones)) {
        if (z->m_name.compare(name, Qt::CaseInsensitive) == 0) {
            kind = tr("Zone");
            break;
        }
    }
    if (kind.isEmpty()) {
        for (PMU* p : std::as_const(model->m_pmus)) {
            if (p->m_mapName.compare(name, Qt::CaseInsensitive) == 0) {
                kind = tr("Fixture");
                break;
            }
        }
    }
    if (kind.isEmpty()) {
        for (Gateway* g : std::as_const(model->m_gateways)) {
            // The record with the serial being assigned is exempt, so a gateway can be reassigned
            // under its present name.
            if (g->m_type == Gateway::TypeEther && g->m_sn != referenceSn &&
                g->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                kind = tr("Gateway");
                break;
            }
        }
    }
    if (kind.isEmpty())
        return false;
    Prompts::warning(page, tr("Duplicate Name"),
                     tr("The name \"%1\" matches an existing %2 and is not allowed").arg(name, kind));
    return true;
}

bool illegalName(QWidget* page, const QString& name)
{
    if (name.compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0 &&
        name.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) != 0)
        return false;
    Prompts::warning(page, tr("Illegal Name"), tr("The name \"%1\" is not allowed").arg(name));
    return true;
}

}  // namespace assigngateway
