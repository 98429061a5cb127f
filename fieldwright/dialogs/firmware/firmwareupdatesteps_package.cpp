// What the node runs, and the package's image that fits it.

#include <QDate>

#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "pmu.h"
#include "sensor.h"

namespace {

// A read is sent again while it times out, at most this many times in all.
constexpr int s_readAttempts = 3;

template<typename Read>
KXResult tries(Read read, int attempts = s_readAttempts)
{
    KXResult r;
    for (int i = 0; i < attempts; ++i) {
        r = read();
        if (r.code() != KXResult::Timeout)
            break;
    }
    return r;
}

bool parseHex(const QString& text, quint64& value)
{
    bool ok = false;
    const quint64 v = text.trimmed().toULongLong(&ok, 16);
    if (ok)
        value = v;
    return ok;
}

}  // namespace

void FirmwareUpdateSteps::convertVerToVerStr(quint64 version, QString& text)
{
    const auto byte = [version](int shift) { return int((version >> shift) & 0xFF); };
    const QDate date(2000 + byte(16), byte(8), byte(0));
    text = QStringLiteral("%1.%2.%3 (%4)")
               .arg(byte(40))
               .arg(byte(32))
               .arg(byte(24))
               .arg(date.isValid() ? date.toString(Qt::ISODate) : QString());
}

QString FirmwareUpdateSteps::componentVersionText(quint64 v)
{
    if ((v & 0xFFFFFFFF) == 0)
        return QStringLiteral("N/A");
    return QStringLiteral("%1.%2.%3").arg((v >> 24) & 0xFF).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF);
}

bool FirmwareUpdateSteps::fetchNodeVersionsAndCodes()
{
    if (!m_fixture && !m_sensor) {
        KXDebug(100, Q_FUNC_INFO) << "Bug: no pmu or sensor";
        printToLogRed(QStringLiteral("Can't communicate with fixture."));
        return false;
    }
    QString text;
    const KXResult read = tries([&] { return m_fixture ? m_fixture->getRegister(0, text) : m_sensor->getRegister(0, text); });
    if (!read.isSuccess()) {
        printToLogRed(QStringLiteral("Can't communicate with fixture."));
        return false;
    }
    quint64 version = 0;
    if (!parseHex(text, version)) {
        printToLogRed(QStringLiteral("Bogus value from fixture."));
        return false;
    }

    if (m_fixture) {
        PMU* f = m_fixture;
        changeRecord([f, version] { f->m_EEfwRevDate = version; });
        if (!f->isEmber()) {
            QString radioCode;
            if (!f->getRegister(66, radioCode).isSuccess()) {
                printToLogRed(QStringLiteral("Can't read firmware version."));
                return false;
            }
            if (radioCode.trimmed() != QLatin1String("00000000")) {
                QString radio;
                if (!tries([&] { return f->readProtocolVersion(radio); }).isSuccess()) {
                    printToLogRed(m_road == Road::Cable ? QStringLiteral("Can't read wireless firmware code.")
                                                        : QStringLiteral("Can't read firmware version."));
                    return false;
                }
                changeRecord([f, radio] { f->m_EEwirelessFW = radio; });
            }
        }
    } else {
        Sensor* s = m_sensor;
        changeRecord([s, version] { s->m_EEfwRevDate = version; });
    }

    const quint64 majorMinor = (version >> 32) & 0xFFFF;
    if (majorMinor <= 0x100) {
        printToLogRed(QStringLiteral("PIC firmware is too old to support wireless bootloading."));
        return false;
    }

    if (!m_fixture) {
        // The sensor record keeps no firmware code; its image is chosen by this one.
        unsigned long code = 0;
        if (!tries([&] { return m_sensor->getRegister(65, code); }).isSuccess()) {
            printToLogRed(QStringLiteral("Can't read firmware code."));
            return false;
        }
        m_sensorFwCode = code;
        return true;
    }

    PMU* f = m_fixture;
    unsigned long value = 0;
    if (!tries([&] { return f->getRegister(65, value); }).isSuccess()) {
        printToLogRed(QStringLiteral("Can't read firmware code."));
        return false;
    }
    changeRecord([f, value] { f->m_EEpicFwCode = value; });
    if (!tries([&] { return f->getRegister(66, value); }).isSuccess()) {
        printToLogRed(QStringLiteral("Can't read wireless firmware code."));
        return false;
    }
    changeRecord([f, value] { f->m_EEwirelessFwCode = value; });
    if (tries([&] { return f->getRegister(104, value); }).isSuccess()) {
        changeRecord([f, value] { f->setNumLightBars(quint32(value)); });
    } else if (m_target == FW_LIGHT_BAR) {
        printToLogRed(QStringLiteral("Can't read number of light bars."));
        return false;
    }

    if (f->hasPowerFW()) {
        if (!tries([&] { return f->getPowerRegister(1, value); }).isSuccess()) {
            printToLogRed(QStringLiteral("Can't read power firmware version."));
            return false;
        }
        changeRecord([f, value] { f->m_EEpowerFW = value; });
        if (f->hasPowerFW()) {
            if (!tries([&] { return f->getPowerRegister(0, value); }).isSuccess()) {
                printToLogRed(QStringLiteral("Can't read power firmware code."));
                return false;
            }
            changeRecord([f, value] { f->m_EEpowerFwCode = value; });
        }
    }
    return true;
}

// The node's firmware code and version text for the target; false after a red line.
bool FirmwareUpdateSteps::firmwareCodeAndVersion(QString& typeName, quint64& code, QString& current)
{
    PMU* f = m_fixture;
    const bool cable = m_road == Road::Cable;
    const QString revision = f ? f->getEEfwRevDateStr() : m_sensor ? m_sensor->getEEfwRevDateStr() : QString();
    code = 0;
    unsigned long value = 0;
    const auto pair = [&](KXResult (*read)(PMU*, unsigned char, unsigned long&), quint64& v, int attempts) {
        unsigned long high = 0, low = 0;
        const KXResult rh = tries([&] { return read(f, 3, high); }, attempts);
        const KXResult rl = tries([&] { return read(f, 4, low); }, attempts);
        v = rh.isSuccess() && rl.isSuccess() ? (quint64(high) << 16 | low) : 0;
        return std::pair {rh, rl};
    };
    const auto lightBarRegister = [](PMU* p, unsigned char reg, unsigned long& v) { return p->getLightBarRegister(0, reg, v); };
    const auto batteryRegister = [](PMU* p, unsigned char reg, unsigned long& v) { return p->getBatteryRegister(0, reg, v); };

    switch (m_target) {
    case FW_PIC_RESCUE:
        if (cable) {
            printToLogRed(QStringLiteral("Unknown firmware type %1.").arg(m_target));
            return false;
        }
        [[fallthrough]];
    case FW_PIC_LIVE:
        typeName = QStringLiteral("PIC");
        code = f ? f->m_EEpicFwCode : m_sensorFwCode;
        current = revision;
        return true;
    case FW_WIRELESS:
        typeName = QStringLiteral("Wireless");
        code = f ? f->m_EEwirelessFwCode : 0;
        current = f && !f->m_EEwirelessFW.isEmpty() ? f->m_EEwirelessFW : QStringLiteral("N.A.");
        return true;
    case FW_POWER:
    case HYV_NXP:
        typeName = QStringLiteral("Power");
        code = f ? f->m_EEpowerFwCode : 0;
        current = f ? f->getEEPowerFWStr() : QStringLiteral("N.A.");
        return true;
    case FW_EMBER:
        if (cable) {
            typeName = QStringLiteral("PIC");
            code = f ? f->m_EEpicFwCode : 0;
            current = revision;
            return true;
        }
        typeName = QStringLiteral("Ember");
        if (tries([&] { return f ? f->getRegister(65, value) : m_sensor->getRegister(65, value); }).isSuccess()) {
            code = value;
            if (f)
                changeRecord([f, value] { f->m_EEpicFwCode = value; });
            else
                m_sensorFwCode = value;
        }
        current = revision;
        return true;
    case FW_LIGHT_BAR: {
        typeName = QStringLiteral("Light Bar");
        quint64 v = 0;
        for (int attempt = 0; f && attempt < s_readAttempts; ++attempt) {
            code = 0;
            if (!f->getLightBarFirmwareCode(0, value).isSuccess())
                break;
            code = value;
            const auto [rh, rl] = pair(lightBarRegister, v, 1);
            if (rh.code() == KXResult::Timeout && rl.code() == KXResult::Timeout)
                continue;
            break;
        }
        KXDebug(900, Q_FUNC_INFO) << "firmwareCode" << code << "nodeVers" << v;
        current = componentVersionText(v);
        return true;
    }
    case FW_BATTERY_BACKUP: {
        typeName = QStringLiteral("Battery Backup");
        quint64 v = 0;
        if (f && f->getBatteryFirmwareCode(0, value).isSuccess())
            code = value;
        if (f)
            pair(batteryRegister, v, s_readAttempts);
        KXDebug(900, Q_FUNC_INFO) << "firmwareCode" << code << "nodeVers" << v;
        current = componentVersionText(v);
        return true;
    }
    case FW_BB2_PIC: {
        typeName = QStringLiteral("Battery Backup 2");
        quint64 v = 0;
        if (f && tries([&] { return f->getBatteryFirmwareCode(0, value); }).isSuccess())
            code = value;
        if (f && f->getBatteryRegister(0, 1, value).isSuccess())
            v = value;
        KXDebug(900, Q_FUNC_INFO) << "firmwareCode" << code << "nodeVers" << v;
        current = componentVersionText(v);
        return true;
    }
    case NORDIC: {
        typeName = QStringLiteral("Nordic BLE Beacon");
        quint64 v = 0;
        const auto read = [&](unsigned long reg, unsigned long& out) {
            return f ? f->getRegister(reg, out) : m_sensor->getRegister(reg, out);
        };
        for (int attempt = 0; attempt < s_readAttempts; ++attempt) {
            const KXResult rc = read(154, value);
            if (rc.code() == KXResult::Timeout)
                continue;
            if (rc.isSuccess())
                code = value;
            KXDebug(600, Q_FUNC_INFO) << "firmwareCode" << QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0'));
            const KXResult rv = read(155, value);
            if (rv.code() == KXResult::Timeout)
                continue;
            if (rv.isSuccess())
                v = value;
            KXDebug(600, Q_FUNC_INFO) << "nodeVersStr" << QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
            break;
        }
        current = componentVersionText(v);
        return true;
    }
    case FW_PGE_DRIVER: {
        typeName = QStringLiteral("PGE Driver");
        if (!f || f->m_numLightBars == 0) {
            printToLogRed(cable ? QStringLiteral("This fixture appears to have no light bars. You might need to Configure "
                                                 "this Lighting Sensor before updating the firmware.")
                                : QStringLiteral("This fixture appears to have no light bars. You might need to Configure "
                                                 "this Lighting Sensor it before updating the firmware."));
            return false;
        }
        QString reply;
        if (!tries([&] { return f->readDaliMemoryBank(0, 3, 3, 4, reply); }).isSuccess()
            || !reply.endsWith(QLatin1String("01"))) {
            printToLogRed(QStringLiteral("Failed to validate PGE firmware code."));
            return false;
        }
        bool ok = false;
        const qint64 parsed = reply.left(reply.size() - 2).toLongLong(&ok, 16);
        if (!ok || parsed > 0x7FFFFFFF) {
            KXDebug(1, Q_FUNC_INFO) << "Bug: read a bad firmware code:" << reply;
            printToLogRed(QStringLiteral("Unable to convert firmware code."));
            return false;
        }
        code = quint64(parsed);
        if (!tries([&] { return f->readDaliMemoryBank(0, 0, 9, 2, reply); }).isSuccess()
            || !reply.endsWith(QLatin1String("01"))) {
            printToLogRed(QStringLiteral("Failed to get PGE driver board version."));
            return false;
        }
        current = daliVersionText(reply);
        return true;
    }
    default:
        printToLogRed(QStringLiteral("Unknown firmware type %1.").arg(m_target));
        return false;
    }
}

QString FirmwareUpdateSteps::daliVersionText(const QString& reply)
{
    // The status "01" ends the reply; the digits before it are the version, a leading 0 dropped.
    const QString digits = reply.endsWith(QLatin1String("01")) ? reply.left(reply.size() - 2) : reply;
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i == 0) {
            if (digits.at(0) != QLatin1Char('0'))
                text += digits.at(0);
            continue;
        }
        if (!text.isEmpty())
            text += QLatin1Char('.');
        text += digits.at(i);
    }
    return text;
}

bool FirmwareUpdateSteps::verifyFirmwarePackage()
{
    QString typeName;
    quint64 code = 0;
    QString current;
    if (!firmwareCodeAndVersion(typeName, code, current))
        return false;
    if (code == 0) {
        printToLogRed(m_road == Road::Cable
                          ? QStringLiteral("This fixture cannot be bootloaded for the selected update type.")
                          : QStringLiteral("This node cannot be bootloaded for the selected update type.\n"
                                           "Unable to get firmware code."));
        return false;
    }
    const QByteArray version = m_image && m_image->version ? QByteArray(m_image->version) : m_versionText.toUtf8();
    QByteArray type = m_target == FW_PIC_RESCUE ? "rescue" : "live";
    firmware_image* found = m_package ? packageChooseImage(m_package, uint32_t(code), type.constData(), version.constData())
                                      : nullptr;
    if (!found && type == "live") {
        // A raw binary image serves a node as well as an Intel HEX one.
        type = "live-bin";
        found = m_package ? packageChooseImage(m_package, uint32_t(code), type.constData(), version.constData()) : nullptr;
    }
    if (!found) {
        const QString codeText = QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
        printToLogRed(QStringLiteral("This firmware file doesn't contain a %1 %2 firmware image with code 0x%3.")
                          .arg(typeName, QString::fromLatin1(type), codeText));
        return false;
    }
    printToLog(QStringLiteral("Updating %1 %2 to %3").arg(typeName, current, QString::fromUtf8(found->version)));
    m_image = found;
    return true;
}
