#include "pmucommandset.h"

#include "devicepause.h"
#include "gateway.h"
#include "secretmask.h"
#include "shortaddresscache.h"

namespace {

QString hex(unsigned long value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// DALI bytes are written in lower case.
QString daliByte(unsigned value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}

constexpr int s_checksumTimeoutMs = 80000;
constexpr int s_bootloadTimeoutMs = 60000;
constexpr int s_bootloadAttempts = 10;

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
    if (step.requestLine) {
        KXDebug d(step.logLevel, step.function);
        if (!step.logHead.isEmpty())
            d.writeRaw(step.logHead);
        if (d.isCollecting())
            d << SecretMask::maskLine(step.request)
              << (gatewayWording || step.namesSn ? QStringLiteral(" from sn ") + hex(m_EEsn, 8) : origin());
    }
    QString value;
    const KXResult result = step.issued ? issuedExchange(step.request, step.prefixLength, value)
                                        : exchange(step.request, step.prefixLength, value, step.timeoutMs);
    // An error reply: the cable's "ERROR" line (failure), a gateway's error code (error from PMU).
    const bool errorReply = result == KXResult::PmuError
                            || (result == KXResult::Failure && onCable() && value.startsWith(QLatin1String("ERROR")));
    if (step.resultLine) {
        KXDebug d(step.resultLevel, step.function);
        d << (gatewayWording ? "returned " : "pmuCommand returned ") << result.toString();
        if (d.isCollecting() && (result.isSuccess() || step.replyAlways))
            d << " with " << SecretMask::maskValue(step.request.left(step.prefixLength), value);
    }
    if (result.isSuccess() || (step.issued && errorReply))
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
            if (!DevicePause::wait(3000))
                break;  // stopped: no more tries
        }
        result = runNumber(step, value);
        if (!result.isSuccess()) {
            KXDebug(100, Q_FUNC_INFO) << "WQL with battery got an error; attempt" << attempts;
            if (!DevicePause::wait(100))
                break;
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

// Logs, resets and network change.

KXResult PMUCommandSet::getLogEntry(int index, logEntry& entry)
{
    const QString request = index == -1 ? QStringLiteral("L") : QStringLiteral("L") + hex(unsigned(index), 4);
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.replyAlways = !onCable();
    QString text;
    const KXResult result = run(step, text);
    if (!result.isSuccess()) {
        if (!onCable() && m_gateway)
            KXDebug(200, Q_FUNC_INFO) << "issuePMUCommand failed";
        return result;
    }
    bool ok = false;
    entry.timestamp = text.mid(0, 8).toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    entry.eventType = quint8(text.mid(8, 2).toUInt(&ok, 16));
    if (!ok)
        return KXResult::Unexpected;
    const quint8 state = quint8(text.mid(10, 2).toUInt(&ok, 16));
    if (!ok)
        return KXResult::Unexpected;
    entry.eventState = state;
    return KXResult::Success;
}

KXResult PMUCommandSet::getEmberLogEntry(int index, QString& text)
{
    const QString request =
        index == -1 ? QStringLiteral("K") : QStringLiteral("K") + hex(unsigned(index), 4) + QStringLiteral("01");
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.namesSn = true;
    step.replyAlways = !onCable();
    const KXResult result = run(step, text);
    if (!result.isSuccess() && !onCable() && m_gateway)
        KXDebug(200, Q_FUNC_INFO) << "issuePMUCommand failed";
    return result;
}

KXResult PMUCommandSet::runBang(const char* function, const QString& request, const QString& logHead)
{
    Step step {function, request, int(request.size())};
    step.logHead = logHead;
    step.replyAlways = !onCable();
    QString reply;
    return run(step, reply);
}

KXResult PMUCommandSet::resetUsage()
{
    return runBang(Q_FUNC_INFO, QStringLiteral("!U"));
}

KXResult PMUCommandSet::resetLog()
{
    return runBang(Q_FUNC_INFO, isEmber() ? QStringLiteral("!K") : QStringLiteral("!L"));
}

KXResult PMUCommandSet::resetNewLog()
{
    return runBang(Q_FUNC_INFO, QStringLiteral("!K"));
}

KXResult PMUCommandSet::changeNetwork(int role, unsigned long long panid, unsigned long chmask,
                                      unsigned int shortAddress, bool form)
{
    if (onCable() && !isEmber()) {
        KXDebug(100, Q_FUNC_INFO) << "the radio module of" << getEESNStr() << "changes networks itself";
        return KXResult::Failure;
    }
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    QString request;
    const KXResult prepared = prepareToChangeNetwork(role, panid, chmask, shortAddress, request, form);
    if (!prepared.isSuccess())
        return prepared;
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.requestLine = false;  // logged by prepareToChangeNetwork
    step.resultLine = false;
    QString reply;
    const KXResult result = run(step, reply);
    if (result.isSuccess())
        ShortAddressCache::Instance()->removeAddressForSN(static_cast<unsigned long>(m_EEsn));
    KXDebug(200, Q_FUNC_INFO) << (onCable() ? "pmuCommand returned " : "returned ") << result.toString() << " with "
                              << reply;
    DevicePause::wait(1000);
    return result;
}

// Firmware loading.

int PMUCommandSet::replyTimeoutMs() const
{
    return m_gateway ? m_gateway->deviceCommandTimeout() : 0;
}

KXResult PMUCommandSet::setBootloaderImagePage(unsigned short page, const QString& data)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    if (data.size() != 64) {
        KXDebug(100, Q_FUNC_INFO) << "page text must hold 64 digits, not" << int(data.size());
        return KXResult::Unexpected;
    }
    const QString head = QStringLiteral("B") + hex(page, 4);
    const QString request = head + QLatin1Char(' ') + data;
    Step step {Q_FUNC_INFO, request, onCable() ? int(head.size()) : int(request.size())};
    step.logLevel = onCable() ? 700 : 900;
    step.resultLevel = 700;
    QString reply;
    const KXResult result = run(step, reply);
    if (!result.isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << (onCable() ? "pmuCommand failed" : "issuePMUCommand failed");
        return result;
    }
    if (onCable() && reply.startsWith(QLatin1Char(' ')))
        reply.remove(0, 1);
    if (reply == data)
        return KXResult::Success;
    KXDebug(100, Q_FUNC_INFO) << "return value didn't match:";
    KXDebug(100, Q_FUNC_INFO) << "1:" << data;
    KXDebug(100, Q_FUNC_INFO) << "2:" << reply;
    return KXResult::Unexpected;
}

KXResult PMUCommandSet::getBootloaderImageChecksum(unsigned long length, unsigned long& checksum)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    const QString request = QStringLiteral("C") + hex(length, 8);
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.timeoutMs = s_checksumTimeoutMs;
    const int before = replyTimeoutMs();
    KXDebug(500, Q_FUNC_INFO) << "Changing PMU timeout from " << before << "to" << s_checksumTimeoutMs;
    QString reply;
    const KXResult result = run(step, reply);
    if (onCable())
        KXDebug(500, Q_FUNC_INFO) << "Changing PMU timeout back to" << before;
    if (!result.isSuccess()) {
        if (onCable())
            KXDebug(200, Q_FUNC_INFO) << "pmuCommand failed";
        return result;
    }
    return toNumber(reply, checksum);
}

KXResult PMUCommandSet::sendBootloadCommand(const QString& request, int timeoutMs)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.timeoutMs = timeoutMs;
    step.resultLine = false;
    KXDebug(200, Q_FUNC_INFO) << request << (onCable() ? origin() : QStringLiteral(" from sn ") + hex(m_EEsn, 8));
    step.requestLine = false;
    QString reply;
    KXResult result;
    for (int attempt = 1; attempt <= s_bootloadAttempts; ++attempt) {
        result = run(step, reply);
        if (result.isSuccess() || !DevicePause::wait(2000))
            break;  // done, or stopped: no more tries
        KXDebug(800, Q_FUNC_INFO) << "Error, retry" << attempt;
    }
    KXDebug d(200, Q_FUNC_INFO);
    d << (onCable() ? "pmuCommand returned " : "returned ") << result.toString() << " with " << reply;
    if (onCable() && !result.isSuccess())
        KXDebug(200, Q_FUNC_INFO) << "pmuCommand failed";
    return result;
}

KXResult PMUCommandSet::sendLongBootloadCommand(const char* function, const QString& request)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    const int before = replyTimeoutMs();
    KXDebug(500, function) << "Changing PMU timeout from " << before << "to" << s_bootloadTimeoutMs;
    const KXResult result = sendBootloadCommand(request, s_bootloadTimeoutMs);
    KXDebug(500, function) << (onCable() ? "Changing PMU timeout back to" : "Changing PMU timeout back to ") << before;
    return result;
}

KXResult PMUCommandSet::bootloadPIC()
{
    return sendLongBootloadCommand(Q_FUNC_INFO, QStringLiteral("!B"));
}

KXResult PMUCommandSet::bootloadWireless()
{
    return sendBootloadCommand(QStringLiteral("!M"));
}

KXResult PMUCommandSet::bootloadPower()
{
    const bool plain = onCable() ? !isQFormUnit() : m_isGen3;
    return sendLongBootloadCommand(Q_FUNC_INFO, plain ? QStringLiteral("!P") : QStringLiteral("!P00"));
}

KXResult PMUCommandSet::bootloadLightBar(unsigned int bar)
{
    return sendBootloadCommand(QStringLiteral("!P") + QString::number(bar));
}

KXResult PMUCommandSet::bootloadPGEDriverBoard(unsigned int board)
{
    return sendBootloadCommand(QStringLiteral("!P") + daliByte(board));
}

KXResult PMUCommandSet::bootloadBattery(unsigned int battery)
{
    if (onCable() ? isQFormUnit() : !m_isGen3)
        return sendBootloadCommand(QStringLiteral("!P10"));
    if (battery > 1)
        return KXResult::Unexpected;
    return sendBootloadCommand(battery == 1 ? QStringLiteral("!PC2") : QStringLiteral("!PC0"));
}

// DALI and adapter commands.

KXResult PMUCommandSet::runDali(const char* function, const QString& request, QString& reply)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    Step step {function, request, int(request.size())};
    step.namesSn = true;
    step.gatewayWording = true;
    step.replyAlways = true;
    step.issued = true;
    return run(step, reply);
}

KXResult PMUCommandSet::enumerateKXA()
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    if (!supportsKXACalibration())
        return KXResult::Unexpected;
    setDaliChildCount(0);
    QString reply;
    return run({Q_FUNC_INFO, QStringLiteral("!Y"), 2}, reply);
}

KXResult PMUCommandSet::analyzePowerForKXA()
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    if (!supportsKXACalibration())
        return KXResult::Unexpected;
    m_powerAt0 = m_powerAt1 = m_powerAt100 = 0xFFFFFF;
    QString reply;
    return run({Q_FUNC_INFO, QStringLiteral("!A"), 2}, reply);
}

KXResult PMUCommandSet::readDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset,
                                           unsigned char length, QString& reply)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    if (!supportsKXACalibration())
        return KXResult::Unexpected;
    return runDali(Q_FUNC_INFO,
                   QStringLiteral("YFF") + daliByte(child) + daliByte(bank) + daliByte(offset) + daliByte(length),
                   reply);
}

KXResult PMUCommandSet::writeDaliMemoryBank(unsigned char child, unsigned char bank, unsigned char offset,
                                            unsigned char count, const quint8* data, QString& reply)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    if (onCable() && !supportsKXACalibration())
        return KXResult::Unexpected;
    QString request = QStringLiteral("YFE") + daliByte(child) + daliByte(bank) + daliByte(offset);
    for (int i = 0; i < count; ++i)
        request += daliByte(data[i]);
    return runDali(Q_FUNC_INFO, request, reply);
}

KXResult PMUCommandSet::readDaliMinDim(QString& reply)
{
    return readDaliChildMinDim(0, reply);
}

KXResult PMUCommandSet::readDaliChildMinDim(unsigned char child, QString& reply)
{
    if (!onCable() && !m_gateway)
        return KXResult::Unexpected;
    // QUERY MIN LEVEL, asked twice: the first answer may be stale.
    const QString request = QStringLiteral("Y") + daliByte((child & 0x7F) * 2 + 1) + QStringLiteral("A2");
    Step step {Q_FUNC_INFO, request, int(request.size())};
    step.requestLine = false;
    step.gatewayWording = true;
    step.replyAlways = true;
    step.issued = true;
    KXResult r = run(step, reply);
    DevicePause::wait(200);
    if (!r.isSuccess())
        return r;
    if (!(r = run(step, reply)).isSuccess())
        return r;
    if (reply.size() != 4 || !reply.endsWith(QLatin1String("01"))) {
        KXDebug(1, Q_FUNC_INFO) << "returned" << r.toString() << "with BAD length:" << reply;
        return KXResult::Failure;
    }
    reply.chop(2);
    bool ok = false;
    const int level = int(reply.toUInt(&ok, 16));
    if (!ok) {
        KXDebug(1, Q_FUNC_INFO) << "returned" << r.toString() << "with BAD chars:" << reply;
        return KXResult::Failure;
    }
    m_EEDaliMinDim = level;
    KXDebug(700, Q_FUNC_INFO) << "read m_EEDaliMinDim as" << level;
    return KXResult::Success;
}

KXResult PMUCommandSet::writeDaliDimCurve(unsigned char child, QList<int>& curve, QString& reply)
{
    if (curve.size() != 9) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: curve does not have 9 elements:" << int(curve.size());
        return KXResult::Failure;
    }
    KXDebug(700, Q_FUNC_INFO) << "curve:" << curve;
    quint8 wide[10];
    for (int i = 0; i < 5; ++i) {
        wide[2 * i] = quint8((curve[i] / 256) & 0xFF);
        wide[2 * i + 1] = quint8(curve[i] & 0xFF);
    }
    quint8 narrow[4];
    for (int i = 0; i < 4; ++i)
        narrow[i] = quint8(curve[5 + i] & 0xFF);
    KXResult r = writeDaliMemoryBank(child, 2, 3, 10, wide, reply);
    if (!r.isSuccess())
        return r;
    if (!(r = writeDaliMemoryBank(child, 2, 13, 4, narrow, reply)).isSuccess())
        return r;
    m_EEDaliDimCurve = curve;
    return KXResult::Success;
}

KXResult PMUCommandSet::setup_set_dtr(unsigned char value, QString& reply)
{
    return runDali(Q_FUNC_INFO, QStringLiteral("YA3") + daliByte(value), reply);
}

KXResult PMUCommandSet::setup_set_dtr1(unsigned char value, QString& reply)
{
    return runDali(Q_FUNC_INFO, QStringLiteral("YC3") + daliByte(value), reply);
}

KXResult PMUCommandSet::dali_command(unsigned char child, unsigned char command, unsigned char kind, QString& reply)
{
    return runDali(Q_FUNC_INFO,
                   QStringLiteral("Y") + daliByte((child & 0x7F) * 2 + 1) + daliByte(command) + daliByte(kind), reply);
}
