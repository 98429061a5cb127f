// The map comparison of networks, fixture characterizations and the site
// configuration: their populate steps and apply handlers.

#include "comparemapdialog.h"

#include "fixturecharacterization.h"
#include "comparemaptext.h"
#include "kxdebug.h"
#include "rvnetwork.h"
#include "rvmodel.h"
#include "siteconflict.h"

namespace {

const QString kNetwork = QStringLiteral("Network");
const QString kCharacterization = QStringLiteral("FixtureCharacterization");

using comparetext::quoted;

}  // namespace

// ---- networks ----

void CompareMapDialog::populateNetworkItems()
{
    RVModel* cmp = comparisonModel();
    for (RVNetwork* n : std::as_const(cmp->m_networks)) {
        const QString nwid = RVNetwork::nwidFromGroupAndFreq(n->m_groupNumber, n->m_freqIndex, n->m_encrypted);
        RVNetwork* mine = m_model->getRVNetworkByNwid(nwid);
        if (!mine) {
            addCreateRow(kNetwork, nwid, QStringLiteral("FdCreateNetwork ") + nwid);
            continue;
        }
        CompareLines lines;
        if (n->m_description != mine->m_description)
            lines.add(QStringLiteral("Description"), n->m_description, mine->m_description);
        if (n->m_gatewayUuid != mine->m_gatewayUuid)
            lines.add(QStringLiteral("Gateway"), n->m_gatewayUuid.toString(QUuid::WithBraces),
                      mine->m_gatewayUuid.toString(QUuid::WithBraces));
        addPatchRow(kNetwork, nwid, lines, QStringLiteral("PatchNetwork ") + nwid);
    }
    for (RVNetwork* n : std::as_const(m_model->m_networks)) {
        const QString nwid = RVNetwork::nwidFromGroupAndFreq(n->m_groupNumber, n->m_freqIndex, n->m_encrypted);
        if (!cmp->getRVNetworkByNwid(nwid))
            addAbsentRow(kNetwork, nwid);
    }
}

void CompareMapDialog::fdCreateNetwork(QString& key)
{
    RVNetwork* source = comparisonModel()->getRVNetworkByNwid(key);
    if (!source) {
        KXDebug(1, "void CompareMapDialog::fdCreateNetwork(QString&)") << "Bug! Didn't find cmpNetwork:" << key;
        return;
    }
    m_model->createRVNetwork(
        RVNetwork::nwidFromGroupAndFreq(source->m_groupNumber, source->m_freqIndex, source->m_encrypted));
    RVNetwork* target = m_model->getRVNetworkByNwid(key);
    if (!target) {
        KXDebug(1, "void CompareMapDialog::fdCreateNetwork(QString&)") << "Bug! Failed to create mapNetwork:" << key;
        return;
    }
    target->m_gatewayUuid = source->m_gatewayUuid;
    target->m_description = source->m_description;
}

void CompareMapDialog::fdPatchNetwork(QString& key)
{
    RVNetwork* source = comparisonModel()->getRVNetworkByNwid(key);
    RVNetwork* target = m_model->getRVNetworkByNwid(key);
    if (!source || !target) {
        KXDebug(1, "void CompareMapDialog::fdPatchNetwork(QString&)") << "Bug! Didn't find network:" << key;
        return;
    }
    target->m_gatewayUuid = source->m_gatewayUuid;
    target->m_description = source->m_description;
}

// ---- fixture characterizations ----

void CompareMapDialog::populateFixtureCharacterizations()
{
    RVModel* cmp = comparisonModel();
    for (FixtureCharacterization* c : std::as_const(cmp->m_fixtureCharacterizations)) {
        const QString key = c->m_uuid.toString(QUuid::WithBraces);
        FixtureCharacterization* mine = m_model->getFixtureCharacterizationByUUID(c->m_uuid);
        if (!mine) {
            addCreateRow(kCharacterization, c->m_name, QStringLiteral("FdCreateFixtureCharacterization ") + key);
            continue;
        }
        CompareLines lines;
        if (c->m_name != mine->m_name)
            lines.add(QStringLiteral("Name"), quoted(c->m_name), quoted(mine->m_name));
        if (c->m_mindim != mine->m_mindim)
            lines.add(QStringLiteral("MinDim"), QString::number(c->m_mindim), QString::number(mine->m_mindim));
        // One pair of lines for each point that differs.
        for (int i = 0; i < 9; ++i) {
            if (c->m_curve.value(i) != mine->m_curve.value(i))
                lines.add(QStringLiteral("Curve"), c->getCurveAsString(), mine->getCurveAsString());
        }
        addPatchRow(kCharacterization, c->m_name, lines, QStringLiteral("PatchFixtureCharacterization ") + key);
    }
    for (FixtureCharacterization* c : std::as_const(m_model->m_fixtureCharacterizations)) {
        if (!cmp->getFixtureCharacterizationByUUID(c->m_uuid))
            addAbsentRow(kCharacterization, c->m_name);
    }
}

void CompareMapDialog::fdCreateFixtureCharacterization(QString& key)
{
    FixtureCharacterization* source = comparisonModel()->getFixtureCharacterizationByUUID(QUuid(key));
    if (!source) {
        KXDebug(1, "void CompareMapDialog::fdCreateFixtureCharacterization(QString&)")
            << "Bug! Didn't find cmpFixtureCharacterization" << key;
        return;
    }
    // The open map gets a copy of its own; the comparison record stays where it is.
    auto* copy = new FixtureCharacterization();
    copy->copy(*source);
    const qsizetype before = m_model->m_fixtureCharacterizations.size();
    m_model->addFixtureCharacterization(copy);
    if (m_model->m_fixtureCharacterizations.size() == before)
        delete copy;  // an equal record was there already; the model did not take this one
}

void CompareMapDialog::fdPatchFixtureCharacterization(QString& key)
{
    const QUuid uuid(key);
    FixtureCharacterization* source = comparisonModel()->getFixtureCharacterizationByUUID(uuid);
    FixtureCharacterization* target = m_model->getFixtureCharacterizationByUUID(uuid);
    if (!source || !target) {
        KXDebug(1, "void CompareMapDialog::fdPatchFixtureCharacterization(QString&)")
            << "Bug! Didn't find FixtureCharacterization" << key;
        return;
    }
    target->copy(*source);
}

// ---- site configuration ----

void CompareMapDialog::populateSiteConfigItems()
{
    SiteConfiguration theirs;
    SiteConfiguration mine;
    comparisonModel()->getSiteConfiguration(theirs);
    m_model->getSiteConfiguration(mine);
    QList<SiteConflict> conflicts;
    // The two secret settings come masked ("********", empty when unset).
    if (!SiteConfiguration::getConflicts(theirs, mine, conflicts))
        return;
    CompareLines lines;
    for (const SiteConflict& c : std::as_const(conflicts))
        lines.add(c.label, quoted(c.firstValue), quoted(c.secondValue));
    addPatchRow(QStringLiteral("Site Configuration"), QString(), lines, QStringLiteral("PatchSiteConfig"));
}

void CompareMapDialog::fdPatchSiteConfig()
{
    SiteConfiguration theirs;
    comparisonModel()->getSiteConfiguration(theirs);
    m_model->setSiteConfiguration(theirs);
}
