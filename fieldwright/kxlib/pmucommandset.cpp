#include "pmucommandset.h"

#include "devicepause.h"
#include "secretmask.h"

namespace {

QString hex(unsigned long value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool PMUCommandSet::isQFormUnit() const
{
    return isEmber() && !m_isGen3 && !m_isGen2Ember;
}

bool PMUCommandSet::isFirstFamilyUnit() const
{
    const QString sn = getEESNStr();
    return sn.startsWith(QLatin1String("0A")) || sn.startsWith(QLatin1String("0B"))
           || sn.startsWith(QLatin1String("10")) || sn.startsWith(QLatin1String("11"));
}

QString PMUCommandSet::origin() const
{
    return QStringLiteral(" from sn ") + hex(m_EEsn, 8);
}

KXResult PMUCommandSet::run(const Step& step, QString& reply)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    const bool gatewayWording = !onCable() || step.gatewayWording;
    const QString shownRequest = SecretMask::maskLine(step.request);
    {
        KXDebug d(200, step.function);
        if (!step.logHead.isEmpty())
            d.writeRaw(step.logHead);
        d << shownRequest << (gatewayWording ? QStringLiteral(" from sn ") + hex(m_EEsn, 8) : origin());
    }
    QString value;
    const KXResult result = exchange(step.request, step.prefixLength, value, step.timeoutMs);
    if (step.resultLine) {
        KXDebug d(200, step.function);
        d << (gatewayWording ? "returned " : "pmuCommand returned ") << result.toString();
        if (result.isSuccess() || step.replyAlways)
            d << " with " << SecretMask::maskValue(step.request.left(step.prefixLength), value);
    }
    if (result.isSuccess())
        reply = value;
    return result;
}

KXResult PMUCommandSet::toNumber(const QString& text, unsigned long& value)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    value = static_cast<unsigned long>(v);
    return KXResult::Success;
}

KXResult PMUCommandSet::runNumber(const Step& step, unsigned long& value)
{
    QString text;
    const KXResult result = run(step, text);
    if (!result.isSuccess())
        return result;
    return toNumber(text, value);
}

KXResult PMUCommandSet::lightBarRule(KXResult result) const
{
    const KXResult errorReply = onCable() ? KXResult::Failure : KXResult::PmuError;
    return result == errorReply ? KXResult(KXResult::LightbarFailure) : result;
}

// Registers.

KXResult PMUCommandSet::getRegister(unsigned long reg, QString& value)
{
    return run({Q_FUNC_INFO, QStringLiteral("G") + hex(reg, 4), 5}, value);
}

KXResult PMUCommandSet::getRegister(unsigned long reg, unsigned long& value)
{
    QString text;
    const KXResult result = getRegister(reg, text);
    if (!result.isSuccess())
        return result;
    return toNumber(text, value);
}

KXResult PMUCommandSet::setRegister(unsigned long reg, const QString& value)
{
    QString reply;
    return run({Q_FUNC_INFO, QStringLiteral("S") + hex(reg, 4) + QLatin1Char(' ') + value, 5}, reply);
}

KXResult PMUCommandSet::setRegister(unsigned long reg, unsigned long value, bool wide)
{
    return setRegister(reg, hex(value, wide ? 8 : 4));
}

// Power board: P/O, or Q00 on a Q-form unit. The cable tries up to ten times.

KXResult PMUCommandSet::getPowerRegister(unsigned char reg, unsigned long& value)
{
    const bool q = isQFormUnit();
    Step step {Q_FUNC_INFO, (q ? QStringLiteral("Q00") : QStringLiteral("P")) + hex(reg, 2),
               onCable() && q ? 5 : 3};
    KXResult result = runNumber(step, value);
    for (int attempt = 1; onCable() && attempt < 10 && !result.isSuccess(); ++attempt) {
        KXDebug(200, Q_FUNC_INFO) << "retry" << result.toString();
        result = runNumber(step, value);
    }
    return result;
}

KXResult PMUCommandSet::setPowerRegister(unsigned char reg, unsigned long value)
{
    const bool q = isQFormUnit();
    Step step {Q_FUNC_INFO,
               (q ? QStringLiteral("Q00") : QStringLiteral("O")) + hex(reg, 2) + QLatin1Char(' ') + hex(value, 8),
               onCable() && q ? 5 : 3};
    QString reply;
    KXResult result = run(step, reply);
    for (int attempt = 1; onCable() && attempt < 10 && !result.isSuccess(); ++attempt) {
        KXDebug(200, Q_FUNC_INFO) << "retry" << result.toString();
        result = run(step, reply);
    }
    return result;
}

// Light bars.

KXResult PMUCommandSet::getLightBarFirmwareCode(unsigned char bar, unsigned long& code)
{
    return runNumber({Q_FUNC_INFO, QStringLiteral("R") + hex(bar, 2), 3}, code);
}

KXResult PMUCommandSet::getLightBarRegister(unsigned char bar, unsigned char reg, unsigned long& value)
{
    return lightBarRule(runNumber({Q_FUNC_INFO, QStringLiteral("R") + hex(bar, 2) + hex(reg, 2), 5}, value));
}

KXResult PMUCommandSet::setLightBarRegister(unsigned char bar, unsigned char reg, unsigned long value)
{
    QString reply;
    const QString request = QStringLiteral("R") + hex(bar, 2) + hex(reg, 2) + QLatin1Char(' ') + hex(value, 4);
    return lightBarRule(run({Q_FUNC_INFO, request, 5}, reply));
}

// Batteries: C0 and C2 on the light-bar bus, or Q10 (one battery) on a Q-form unit.

KXResult PMUCommandSet::getBatteryFirmwareCode(unsigned char battery, unsigned long& code)
{
    const bool q = isQFormUnit();
    if (q && battery != 0) {
        KXDebug(100, Q_FUNC_INFO) << "UJT units do not have battery index #" << int(battery);
        return KXResult::Unexpected;
    }
    const QString request = q ? QStringLiteral("Q1000") : (battery == 1 ? QStringLiteral("RC2") : QStringLiteral("RC0"));
    Step step {Q_FUNC_INFO, request, 5};
    step.gatewayWording = q;
    return runNumber(step, code);
}

KXResult PMUCommandSet::getBatteryRegister(unsigned char battery, unsigned char reg, unsigned long& value)
{
    const bool q = isQFormUnit();
    if (q && battery != 0) {
        KXDebug(100, Q_FUNC_INFO) << "UJT units do not have battery index #" << int(battery);
        return KXResult::Unexpected;
    }
    const QString head = q ? QStringLiteral("Q10") : (battery == 1 ? QStringLiteral("RC2") : QStringLiteral("RC0"));
    Step step {Q_FUNC_INFO, head + hex(reg, 2), 5};
    step.gatewayWording = q;
    KXResult result = runNumber(step, value);
    if (onCable() || !q || !isFirstFamilyUnit())
        return result;
    // These units may need a reboot before their battery answers.
    constexpr int attempts = 4;
    for (int attempt = 2; attempt <= attempts && !result.isSuccess(); ++attempt) {
        if (attempt == 2) {
            KXDebug(100, Q_FUNC_INFO) << "WQL with battery got an error; rebooting to try again. SN:" << getEESNStr();
            reboot();
            DevicePause::wait(3000);
        }
        result = runNumber(step, value);
        if (!result.isSuccess()) {
            KXDebug(100, Q_FUNC_INFO) << "WQL with battery got an error; attempt" << attempts;
            DevicePause::wait(100);
        }
    }
    return result;
}

// Name.

KXResult PMUCommandSet::getText(QString& text)
{
    QString reply;
    const KXResult result = run({Q_FUNC_INFO, QStringLiteral("T"), 1}, reply);
    if (!result.isSuccess()) {
        if (onCable())
            KXDebug(200, Q_FUNC_INFO) << "pmuCommand failed";
        else if (m_gateway)
            KXDebug(100, Q_FUNC_INFO) << "issuePMUCommand failed";
        return result;
    }
    if (reply.startsWith(QLatin1Char(' ')))
        reply.remove(0, 1);
    text = reply;
    return result;
}

KXResult PMUCommandSet::setText(const QString& text)
{
    const QString request = QStringLiteral("T ") + text;
    QString reply;
    const KXResult result = run({Q_FUNC_INFO, request, onCable() ? 1 : int(request.size())}, reply);
    if (!result.isSuccess() && (onCable() || m_gateway))
        KXDebug(200, Q_FUNC_INFO) << (onCable() ? "pmuCommand failed" : "issuePMUCommand failed");
    return result;
}

// Reboots: through a gateway the unit often goes away before it answers, so any answer will do.

KXResult PMUCommandSet::reboot()
{
    Step step {Q_FUNC_INFO, QStringLiteral("!R"), 2};
    step.logHead = onCable() ? QStringLiteral("reboot: ") : QString();
    step.resultLine = onCable();
    QString reply;
    const KXResult result = run(step, reply);
    if (!onCable() && m_gateway)
        return KXResult::Success;
    return result;
}

KXResult PMUCommandSet::rebootWireless()
{
    Step step {Q_FUNC_INFO, QStringLiteral("!W"), 2};
    step.logHead = onCable() ? QStringLiteral("reboot: ") : QString();
    step.resultLine = onCable();
    QString reply;
    const KXResult result = run(step, reply);
    if (!onCable() && m_gateway)
        return KXResult::Success;
    return result;
}

// Commands this library does not carry yet.

KXResult PMUCommandSet::notAvailable(const char* function)
{
    KXDebug(100, function) << "not available";
    return KXResult::Unexpected;
}

KXResult PMUCommandSet::getLogEntry(int, logEntry&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::getEmberLogEntry(int, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::resetUsage() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::resetLog() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::resetNewLog() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::changeNetwork(int, unsigned long long, unsigned long, unsigned int, bool)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMUCommandSet::setBootloaderImagePage(unsigned short, const QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::getBootloaderImageChecksum(unsigned long, unsigned long&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadPIC() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadWireless() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadPower() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadLightBar(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadPGEDriverBoard(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::bootloadBattery(unsigned int) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::enumerateKXA() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::analyzePowerForKXA() { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::readDaliMemoryBank(unsigned char, unsigned char, unsigned char, unsigned char, QString&)
{
    return notAvailable(Q_FUNC_INFO);
}
KXResult PMUCommandSet::readDaliMinDim(QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::writeDaliDimCurve(unsigned char, QList<int>&, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::setup_set_dtr(unsigned char, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::setup_set_dtr1(unsigned char, QString&) { return notAvailable(Q_FUNC_INFO); }
KXResult PMUCommandSet::dali_command(unsigned char, unsigned char, unsigned char, QString&)
{
    return notAvailable(Q_FUNC_INFO);
}
