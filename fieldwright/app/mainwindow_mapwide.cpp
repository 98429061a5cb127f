// The main window's map-wide actions: Magic Sync marks the selected devices
// programmed without talking to them; AES encryption switches every zone's
// and gateway's network; generator mode stores the map's generator values.

#include <QDate>
#include <QLocale>
#include <QPushButton>

#include "dataview.h"
#include "dialogfactory.h"
#include "fixturecharacterization.h"
#include "gateway.h"
#include "kxdebug.h"
#include "levkeypad.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "sensor.h"

// ---- magic sync ----

void MainWindow::on_actionMagicSync_triggered()
{
    static const char* const fn = "void MainWindow::on_actionMagicSync_triggered()";
    QList<QUuid> pmus;
    QList<QUuid> keypads;
    QList<QUuid> sensors;
    dataView()->getSelectedPMUList(pmus);
    dataView()->getSelectedLevKeypadList(keypads);
    dataView()->getSelectedSensorList(sensors);
    const QString note =
        tr("Marked programmed %1").arg(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));

    for (const QUuid& uuid : std::as_const(pmus)) {
        PMU* p = m_model->getPMUbyUUID(uuid);
        if (!p) {
            KXDebug(1, fn) << "Bug: Failed to find pmu from selection! UUID:" << uuid.toString();
            continue;
        }
        RVZone* zone = m_model->getRVZonebyID(p->m_zoneId);
        RVRule* rule = zone ? m_model->getRVRulebyUUID(zone->m_ruleUuid) : nullptr;
        if (!rule) {
            // Nothing to copy from: the fixture keeps its values.
            KXDebug(1, fn) << "Bug: No zone or rule for fixture" << p->getEESNStr() << "in zone" << p->m_zoneId;
            continue;
        }
        p->m_EEminDim = 0x8000;
        p->m_EEname = p->m_mapName;
        p->m_networkId = zone->m_networkId;
        p->m_EErampUpSpeed = zone->m_rampUpSpeed * 128;
        p->m_EErampDownSpeed = zone->m_rampDownSpeed * 128;
        p->m_lastCommandState = 2;
        p->m_tbv = false;
        p->m_EEactive = quint16(p->hwDimFromSwDim(rule->m_activeLevel));
        p->m_EEinactive = quint16(p->hwDimFromSwDim(rule->m_inactiveLevel));
        p->m_EEdelay = p->deviceDelayFor(rule->m_delay);
        if (p->usesFixtureCharacterization()) {
            if (FixtureCharacterization* fc =
                    m_model->getFixtureCharacterizationByUUID(p->m_fixtureCharacterizationUuid)) {
                p->m_EEDaliDimCurve = fc->m_curve;
                p->m_EEDaliMinDim = fc->m_mindim;
            }
        }
        if (!p->m_description.isEmpty())
            p->m_description += QStringLiteral(", ");
        p->m_description += note;
    }

    for (const QUuid& uuid : std::as_const(keypads)) {
        LevKeypad* k = m_model->getLevKeypadByUUID(uuid);
        if (!k)
            continue;
        RVZone* zone = m_model->getRVZonebyID(k->m_zoneId);
        if (!zone) {
            KXDebug(1, fn) << "Bug: No zone for keypad" << k->m_mapName << "in zone" << k->m_zoneId;
            continue;
        }
        k->m_networkId = zone->m_networkId;
    }

    for (const QUuid& uuid : std::as_const(sensors)) {
        Sensor* s = m_model->getSensorByUUID(uuid);
        if (!s)
            continue;
        RVZone* zone = m_model->getRVZonebyID(s->m_zoneId);
        if (!zone) {
            KXDebug(1, fn) << "Bug: No zone for sensor" << s->getSNStr() << "in zone" << s->m_zoneId;
            continue;
        }
        s->m_EEname = s->m_mapName;
        s->m_networkId = zone->m_networkId;
        s->m_EEfrequency = s->m_mapFrequency;
        s->setEEMode(s->getMapMode());
    }

    autoSave();
}

// ---- encryption ----

void MainWindow::on_actionAESEncryption_triggered()
{
    static const char* const fn = "void MainWindow::on_actionAESEncryption_triggered()";
    const bool was = m_model->m_encryptionEnabled;
    KXDebug(100, fn) << "========== UI: Encryption Dialog ==========";
    bool enabled = was;
    const bool accepted =
        inModalFrame([&] { return DialogFactory::instance().runEncryption(*this, m_model, enabled); });
    if (accepted && enabled == was) {
        KXDebug(900, fn) << "Encryption mode not changed:" << was;
    } else if (accepted) {
        slotMapChanged();
        m_model->m_encryptionEnabled = enabled;
        updateLockIconVisibility();

        // The network of nwid switched to the new state; one that an earlier zone or
        // gateway switched already is found by its toggled id.
        const auto switchNetwork = [&](const QString& nwid) {
            RVNetwork* network = m_model->getRVNetworkByNwid(nwid);
            if (network) {
                network->m_encrypted = enabled;
                KXDebug(900, fn) << QStringLiteral("Set encryption for network %1 to %2").arg(nwid).arg(enabled ? 1 : 0);
                return network;
            }
            const QString toggled = enabled ? nwid + QLatin1Char('E') : nwid.left(nwid.size() - 1);
            return m_model->getRVNetworkByNwid(toggled);
        };
        for (RVZone* zone : QList<RVZone*>(m_model->m_zones)) {
            const QString nwid = zone->m_networkId;
            RVNetwork* network = switchNetwork(nwid);
            if (!network) {
                KXDebug(1, fn) << "BUG: No network found for zone:" << nwid;
                continue;
            }
            zone->m_networkId =
                RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
        }

        // The networks no zone and no gateway uses go before the gateways' networks are
        // switched, so that none of them takes the id of one still there.
        deleteEmptyNetworks();

        // A network only gateways use is switched too.
        for (Gateway* gateway : QList<Gateway*>(m_model->m_gateways)) {
            const QString nwid = gateway->getNetworkID();
            switchNetwork(nwid);
            if (enabled && !RVNetwork::isEncrypted(nwid))
                gateway->m_networkId = nwid + QLatin1Char('E');
            else if (!enabled && RVNetwork::isEncrypted(nwid))
                gateway->m_networkId = nwid.left(nwid.size() - 1);
            KXDebug(900, fn) << QStringLiteral("Gateway %1 now on %2")
                                    .arg(gateway->getSN(), 8, 16, QLatin1Char('0'))
                                    .arg(gateway->getNetworkID());
        }
        KXDebug(100, fn) << "Encryption set for all zones to:" << enabled;
        // The recovery copy and the views take the new names too.
        slotMapChanged();
    }
    KXDebug(100, fn) << "========== UI: Encryption Dialog closed ==========";
}

// ---- generator mode ----

void MainWindow::on_actionGeneratorMode_triggered()
{
    static const char* const fn = "void MainWindow::on_actionGeneratorMode_triggered()";
    const quint32 wasLevel = m_model->m_generatorModeLevel;
    const quint32 wasTime = m_model->m_generatorModeTime;
    KXDebug(100, fn) << "========== UI: GeneratorModeDialog ==========";
    quint32 level = wasLevel;
    quint32 minutes = wasTime;
    const bool accepted = inModalFrame(
        [&] { return DialogFactory::instance().runGeneratorMode(*this, m_model, level, minutes); });
    if (accepted) {
        const bool levelChanged = level != wasLevel;
        const bool timeChanged = minutes != wasTime;
        if (levelChanged) {
            m_model->m_generatorModeLevel = level;
            KXDebug(100, fn) << "Generator Level set to :" << level;
        }
        if (timeChanged) {
            m_model->m_generatorModeTime = minutes;
            KXDebug(100, fn) << "Generator Time set to :" << minutes;
        }
        if (!levelChanged && !timeChanged)
            KXDebug(900, fn) << "Generator mode not changed:" << level << minutes;
        else
            slotMapChanged();
    }
    KXDebug(100, fn) << "========== UI: GeneratorModeDialog closed ==========";
}
