// The terminal's four service macros.

#include "cooltermdialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

#include "kxclock.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "shortaddresscache.h"
#include "wqlservicedata.h"

namespace {

QString hex(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

}  // namespace

void CoolTermDialog::specialLightBarBootLoaderMode()
{
    m_command->clear();
    append(QStringLiteral("\n-- Begin LightBarBootLoaderMode Macro --"));
    QString reply;
    if (m_pmu->m_numLightBars == 0) {
        append(tr("Unknown number of light bars; reading"));
        unsigned long value = 0;
        KXResult read = KXResult::Failure;
        if (m_usbPmu)
            read = m_usbPmu->getRegister(0x0068, value);
        else if (m_remote)
            read = m_remote->getRegister(0x0068, value);
        // A count above 16 is no count: writing it back would clear the device's value.
        if (!read.isSuccess() || value > 16) {
            append(tr("Error. Stopping."));
            return;
        }
        m_pmu->setNumLightBars(quint32(value));
        if (m_pmu->m_numLightBars != 0)
            emit sigMapChanged();
        append(tr("%1 light bars detected").arg(value));
    }
    const auto sendAndReport = [this](const QString& command) {
        QString r;
        const KXResult result = sendCommand(command, r);
        reportResult(result, command, r);
        QCoreApplication::processEvents();
    };
    append(tr("Setting light bar count to 8, verifying:"));
    sendAndReport(QStringLiteral("S0068 08"));
    sendAndReport(QStringLiteral("G0068"));
    append(tr("Putting all possible light bars in bootload mode:"));
    const quint16 guard = WqlServiceData::instance().lightBarGuard;
    for (int b = 0; b < 8; ++b) {
        const QString command = QStringLiteral("R%1A1 %2").arg(hex(b, 2), hex(guard, 4).toUpper());
        append(command);
        sendCommand(command, reply);
        QCoreApplication::processEvents();
    }
    append(tr("Validating comms with all light bars:"));
    // Light bar i answers at location 0x40 + i in its bootloader.
    for (quint32 i = 0; i < m_pmu->m_numLightBars; ++i)
        sendAndReport(QStringLiteral("R") + hex(0x40 + i, 2).toUpper() + QStringLiteral("00"));
    const quint32 count = m_pmu->m_numLightBars;
    append(tr("Restoring light bar count to %1, verifying:").arg(count));
    sendAndReport(QStringLiteral("S0068 %1").arg(hex(count, 2)));
    sendAndReport(QStringLiteral("G0068"));
    append(QStringLiteral("-- End LightBarBootLoaderMode Macro --\n"));
}

void CoolTermDialog::specialLightBarTest()
{
    m_command->clear();
    append(QStringLiteral("\n-- Begin Light Bar Test --"));
    const quint32 n = m_pmu->m_numLightBars;
    m_macroStop = true;
    while (m_macroStop && !m_closing) {
        for (quint32 i = 0; i < n && m_macroStop; ++i) {
            const QString command = QStringLiteral("R") + hex(i, 2) + QStringLiteral("00");
            QString reply;
            const KXResult result = sendCommand(command, reply);
            reportResult(result, command, reply);
            if (!result.isSuccess()) {
                QApplication::beep();
                m_macroStop = false;
                break;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (n == 0 && m_macroStop)
            KXClock::current()->pause(20);  // nothing to send: wait for Escape without spinning
    }
    m_macroStop = false;
    append(QStringLiteral("-- End Light Bar Test --\n"));
}

void CoolTermDialog::specialFindWQL()
{
    m_command->clear();
    const quint32 sn = quint32(m_pmu->m_EEsn);
    if ((sn & 0xFE000000) != 0x0A000000) {
        append(QStringLiteral("\n") + tr("This fixture does not have a WQL serial number."));
        return;
    }
    if (m_usbPmu || !m_remote) {
        append(QStringLiteral("\n") + tr("FINDWQL is only valid for wireless connections."));
        return;
    }
    append(QStringLiteral("\n-- Beginning Find WQL --"));
    QCoreApplication::processEvents();
    QList<quint32> candidates {(sn & 0xFFFF) | 0x0A000000};
    for (quint32 k = 0; k < 30; ++k)
        candidates << (((sn & 0xFFFF) | 0x0B010000) + k * 0x10000);
    bool found = false;
    quint32 c = 0;
    for (quint32 candidate : std::as_const(candidates)) {
        if (m_closing)
            break;
        c = candidate;
        m_remote->m_EEsn = c;
        ShortAddressCache::Instance()->removeAddressForSN(c);
        QString reply;
        if (sendCommand(QStringLiteral("G0002"), reply).isSuccess()) {
            found = true;
            break;
        }
        append(tr("WQL %1: not found").arg(hex(c, 8)), true);
        m_remote->m_EEsn = sn;
        QCoreApplication::processEvents();
    }
    if (found) {
        append(tr("WQL %1: connected").arg(hex(c, 8)));
        if (c != sn)
            append(QStringLiteral("\n") + tr("If you want to correct the serial number to match the map, issue  the command")
                   + QStringLiteral("\n    S0002 %1\n\n").arg(hex(sn, 8))
                   + tr("If you do NOT change it, remember the fixture in the map still has the wrong serial number (%1).")
                         .arg(hex(sn, 8))
                   + QStringLiteral("\n"));
    }
    append(QStringLiteral("-- End Find WQL --\n"));
}

void CoolTermDialog::specialFixPGE()
{
    m_command->clear();
    if (m_usbPmu || !m_remote) {
        append(QStringLiteral("\n") + tr("FIXPGE is only valid for wireless connections."));
        return;
    }
    if (!hex(m_pmu->m_EEsn, 8).toUpper().startsWith(QLatin1String("06"))) {
        append(QStringLiteral("\n") + tr("FIXPGE is only valid for PGEs."));
        return;
    }
    append(QStringLiteral("\n-- Beginning Fix PGE --"));
    QCoreApplication::processEvents();
    const auto sendAndReport = [this](const QString& command) {
        QString r;
        const KXResult result = sendCommand(command, r);
        reportResult(result, command, r);
        return result.isSuccess();
    };
    const bool read = sendAndReport(QStringLiteral("G0001"));
    QCoreApplication::processEvents();
    const WqlServiceData& data = WqlServiceData::instance();
    for (int i = 0; read && i < m_pmu->m_daliChildCount && !m_closing; ++i) {
        const quint64 p = m_pmu->getDaliChildProdCode(quint8(i));
        append(tr("Child %1 prod code is: %2").arg(i).arg(hex(p >> 8, 8)));
        const WqlServiceData::PgeRepair* row = data.pgeRepair(quint32(p >> 8));
        if (!row) {
            append(tr("Child %1 prod code not an PGE: %2").arg(i).arg(p), true);
            append(tr("Child %1 memory bank not restored").arg(i), true);
            continue;
        }
        const QString child = hex(i, 2);
        const bool first = sendAndReport(QStringLiteral("YFE%1%2%3%4")
                                             .arg(child, QStringLiteral("02"), QStringLiteral("03"),
                                                  QString::fromLatin1(row->bank2At3.toHex())));
        const bool second = sendAndReport(QStringLiteral("YFE%1%2%3%4")
                                              .arg(child, QStringLiteral("02"), QStringLiteral("0D"),
                                                   QString::fromLatin1(row->bank2At13.toHex())));
        if (!first || !second) {
            append(tr("Child %1 memory bank not restored").arg(i), true);
            continue;
        }
        QString reply;
        bool rebooted = m_remote->dali_command(quint8(i), 0xFB, 2, reply).isSuccess();
        if (rebooted) {
            KXClock::current()->pause(500);
            rebooted = m_remote->dali_command(quint8(i), 0xFA, 0, reply).isSuccess();
        }
        append(rebooted ? tr("Child %1 memory bank restored").arg(i) : tr("Child %1 reboot did not succeed").arg(i));
        QCoreApplication::processEvents();
    }
    append(QStringLiteral("-- End Fix PGE --\n"));
}
