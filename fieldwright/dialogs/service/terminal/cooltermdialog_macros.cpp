// The terminal's four service macros, run as one of the terminal's commands (CoolTermDialog::Run).

#include "cooltermdialog.h"

#include <QApplication>

#include "cooltermrun.h"
#include "kxworker.h"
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

void CoolTermDialog::specialLightBarBootLoaderMode(Run& run)
{
    run.append(QStringLiteral("\n-- Begin LightBarBootLoaderMode Macro --"));
    QString reply;
    if (run.lightBars == 0) {
        run.append(tr("Unknown number of light bars; reading"));
        unsigned long value = 0;
        KXResult read = KXResult::Failure;
        if (run.usbPmu)
            read = run.usbPmu->getRegister(0x0068, value);
        else if (run.remote)
            read = run.remote->getRegister(0x0068, value);
        // A count above 16 is no count: writing it back would clear the device's value.
        if (!read.isSuccess() || value > 16) {
            run.append(tr("Error. Stopping."));
            return;
        }
        run.lightBars = quint32(value);
        // The record is the window's: it takes the count there.
        run.toWindow([value](CoolTermDialog& d) {
            if (!d.m_pmu)
                return;
            d.m_pmu->setNumLightBars(quint32(value));
            if (d.m_pmu->m_numLightBars != 0)
                emit d.sigMapChanged();
        });
        run.append(tr("%1 light bars detected").arg(value));
    }
    const auto sendAndReport = [&run](const QString& command) {
        QString r;
        const KXResult result = run.send(command, r);
        run.reportResult(result, command, r);
    };
    run.append(tr("Setting light bar count to 8, verifying:"));
    // A run stopped before its first write has nothing to put back.
    const bool countWritten = !run.stopped();
    sendAndReport(QStringLiteral("S0068 08"));
    sendAndReport(QStringLiteral("G0068"));
    run.append(tr("Putting all possible light bars in bootload mode:"));
    const quint16 guard = WqlServiceData::instance().lightBarGuard;
    for (int b = 0; b < 8 && !run.stopped(); ++b) {
        const QString command = QStringLiteral("R%1A1 %2").arg(hex(b, 2), hex(guard, 4).toUpper());
        run.append(command);
        run.send(command, reply);
    }
    run.append(tr("Validating comms with all light bars:"));
    // Light bar i answers at location 0x40 + i in its bootloader.
    for (quint32 i = 0; i < run.lightBars && !run.stopped(); ++i)
        sendAndReport(QStringLiteral("R") + hex(0x40 + i, 2).toUpper() + QStringLiteral("00"));
    const quint32 count = run.lightBars;
    run.append(tr("Restoring light bar count to %1, verifying:").arg(count));
    if (countWritten) {
        // The count goes back past a close, within the close's bound: a stopped run sends nothing
        // else.
        const KXWorker::StopDeadlineScope toItsEnd;
        sendAndReport(QStringLiteral("S0068 %1").arg(hex(count, 2)));
    }
    sendAndReport(QStringLiteral("G0068"));
    run.append(QStringLiteral("-- End LightBarBootLoaderMode Macro --\n"));
}

void CoolTermDialog::specialLightBarTest(Run& run)
{
    run.append(QStringLiteral("\n-- Begin Light Bar Test --"));
    const quint32 n = run.lightBars;
    while (run.macroStop && !run.stopped()) {
        for (quint32 i = 0; i < n && run.macroStop && !run.stopped(); ++i) {
            const QString command = QStringLiteral("R") + hex(i, 2) + QStringLiteral("00");
            QString reply;
            const KXResult result = run.send(command, reply);
            run.reportResult(result, command, reply);
            if (!result.isSuccess()) {
                run.toWindow([](CoolTermDialog&) { QApplication::beep(); });
                run.macroStop = false;
                break;
            }
        }
        if (n == 0 && run.macroStop)
            run.pause(20);  // nothing to send: wait for Escape without spinning
    }
    run.macroStop = false;
    run.append(QStringLiteral("-- End Light Bar Test --\n"));
}

void CoolTermDialog::specialFindWQL(Run& run)
{
    const quint32 sn = quint32(run.sn);
    if ((sn & 0xFE000000) != 0x0A000000) {
        run.append(QStringLiteral("\n") + tr("This fixture does not have a WQL serial number."));
        return;
    }
    if (run.usbPmu || !run.remote) {
        run.append(QStringLiteral("\n") + tr("FINDWQL is only valid for wireless connections."));
        return;
    }
    run.append(QStringLiteral("\n-- Beginning Find WQL --"));
    QList<quint32> candidates {(sn & 0xFFFF) | 0x0A000000};
    for (quint32 k = 0; k < 30; ++k)
        candidates << (((sn & 0xFFFF) | 0x0B010000) + k * 0x10000);
    bool found = false;
    quint32 c = 0;
    for (quint32 candidate : std::as_const(candidates)) {
        if (run.stopped())
            break;
        c = candidate;
        run.remote->m_EEsn = c;
        ShortAddressCache::Instance()->removeAddressForSN(c);
        QString reply;
        if (run.send(QStringLiteral("G0002"), reply).isSuccess()) {
            found = true;
            break;
        }
        run.append(tr("WQL %1: not found").arg(hex(c, 8)), true);
        run.remote->m_EEsn = sn;
    }
    if (found) {
        run.append(tr("WQL %1: connected").arg(hex(c, 8)));
        if (c != sn)
            run.append(QStringLiteral("\n") + tr("If you want to correct the serial number to match the map, issue  the command")
                       + QStringLiteral("\n    S0002 %1\n\n").arg(hex(sn, 8))
                       + tr("If you do NOT change it, remember the fixture in the map still has the wrong serial number (%1).")
                             .arg(hex(sn, 8))
                       + QStringLiteral("\n"));
    }
    run.append(QStringLiteral("-- End Find WQL --\n"));
}

void CoolTermDialog::specialFixPGE(Run& run)
{
    if (run.usbPmu || !run.remote) {
        run.append(QStringLiteral("\n") + tr("FIXPGE is only valid for wireless connections."));
        return;
    }
    if (!hex(run.sn, 8).toUpper().startsWith(QLatin1String("06"))) {
        run.append(QStringLiteral("\n") + tr("FIXPGE is only valid for PGEs."));
        return;
    }
    run.append(QStringLiteral("\n-- Beginning Fix PGE --"));
    const auto sendAndReport = [&run](const QString& command) {
        QString r;
        const KXResult result = run.send(command, r);
        run.reportResult(result, command, r);
        return result.isSuccess();
    };
    const bool read = sendAndReport(QStringLiteral("G0001"));
    const WqlServiceData& data = WqlServiceData::instance();
    for (int i = 0; read && i < int(run.childProdCodes.size()) && !run.stopped(); ++i) {
        const quint64 p = run.childProdCodes.at(i);
        run.append(tr("Child %1 prod code is: %2").arg(i).arg(hex(p >> 8, 8)));
        const WqlServiceData::PgeRepair* row = data.pgeRepair(quint32(p >> 8));
        if (!row) {
            run.append(tr("Child %1 prod code not an PGE: %2").arg(i).arg(p), true);
            run.append(tr("Child %1 memory bank not restored").arg(i), true);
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
            run.append(tr("Child %1 memory bank not restored").arg(i), true);
            continue;
        }
        QString reply;
        bool rebooted = run.remote->dali_command(quint8(i), 0xFB, 2, reply).isSuccess();
        if (rebooted) {
            run.pause(500);
            rebooted = !run.stopped() && run.remote->dali_command(quint8(i), 0xFA, 0, reply).isSuccess();
        }
        run.append(rebooted ? tr("Child %1 memory bank restored").arg(i) : tr("Child %1 reboot did not succeed").arg(i));
    }
    run.append(QStringLiteral("-- End Fix PGE --\n"));
}
