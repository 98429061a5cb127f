/*
 * Turns one request line into reply lines for a simulated fixture unit and keeps all the state
 * those requests read and change. A request passes through the hook, is logged, and is then
 * matched by its first character, its length and whether it has a value; register, bus and "!"
 * requests go on to their own helpers. One non-recursive mutex guards the state: public entry
 * points take it, while the private helpers run with it already held and must not take it again.
 * Test setters write the same maps and counters directly, without the checks a request meets, so a
 * test can prepare states that a request could not.
 */
#include "fixtureunit.h"

#include <QRegularExpression>

#include <algorithm>

#include <zlib.h>

namespace fwpeer {

namespace {

constexpr const char* s_unknownCommand = "ERROR: 01";
constexpr const char* s_badArgument = "ERROR: 02";
constexpr const char* s_noDevice = "ERROR: 04";

// False for an empty string, since the pattern needs at least one digit; callers rely on this to
// refuse a bare command letter.
bool isHex(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]+$"));
    return re.match(s).hasMatch();
}

// Upper-case hexadecimal, padded with zeros to width. The width is a minimum, not a limit:
// hex(0x1F, 4) gives "001F", but hex(0x12345, 4) gives "12345", so callers mask where the length
// matters.
QString hex(quint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

QStringList error(const char* text)
{
    return {QString::fromLatin1(text)};
}

// Major, minor and patch of a firmware version as 0xMMmmpp.
quint32 release(quint64 version)
{
    // Drops the 24 build-date bits, so 0x02011E170C01 becomes 0x02011E (2.1.30). Packed this way,
    // versions compare correctly as plain integers.
    return quint32((version >> 24) & 0xFFFFFF);
}

}  // namespace

FixtureUnit::FixtureUnit(quint32 serialNumber) : m_serial(serialNumber)
{
    // Values are kept as text because a read returns the stored string unchanged; the number of
    // digits here is therefore the number of digits in the reply. Registers of other firmware
    // versions are listed too, and firmwareHasLocked() hides them.
    const struct { quint32 reg; const char* value; } defaults[] = {
        {0x01, "00000000"}, {0x05, "FFFF"}, {0x08, "0000"}, {0x09, "8001"}, {0x0B, "0000"},
        {0x1A, "00000000"}, {0x20, "FFFF"}, {0x24, "FFFF"}, {0x26, "FFFF"}, {0x27, "FFFF"},
        {0x28, "FFFF"}, {0x29, "FFFFFFFF"}, {0x2B, "FFFF"}, {0x2D, "4001"}, {0x37, "7FFF"},
        {0x39, "0D"}, {0x3A, "0801"}, {0x3B, "00000000DECAFBAD"}, {0x3C, "00100000"}, {0x3D, "FFFF"},
        {0x3E, "01"}, {0x3F, "00"}, {0x40, "0000"}, {0x41, "00000000"}, {0x42, "00000000"},
        {0x48, "00"}, {0x5A, "000000"}, {0x5B, "000000"}, {0x5C, "7FFF"}, {0x5D, "7FFFFF"},
        {0x5E, "000000"}, {0x68, "00"}, {0x6D, "00"}, {0x71, "0000"}, {0x72, "0000"},
        {0x73, "00000000000000000000000000000000"}, {0x74, "0000"}, {0x7C, "00"}, {0x90, "FFFF"}, {0x91, "0000"},
    };
    for (const auto& d : defaults)
        m_registers.insert(d.reg, QString::fromLatin1(d.value));
    // Registers 0 and 2 mirror m_firmware and m_serial, so code that changes one of those members
    // has to rewrite its register as well.
    m_registers.insert(0, hex(m_firmware, 12));
    m_registers.insert(2, hex(serialNumber, 8));
}

QStringList FixtureUnit::handle(const QString& request)
{
    // The hook is copied under the lock but called after it is released. A hook that blocks, or
    // that calls a public method of this unit, would otherwise stall or deadlock on m_lock.
    RequestHook hook;
    {
        QMutexLocker locker(&m_lock);
        hook = m_requestHook;
    }
    if (hook)
        hook(request);
    // Held until the reply is complete, so requests from several threads are answered one at a
    // time. The clock and ambient functions run inside this lock and must not call the unit's
    // locking methods.
    QMutexLocker locker(&m_lock);
    m_requests << request;
    QStringList lines;
    if (m_echo)
        lines << request;
    lines << answer(request);
    return lines;
}

// The caller must hold m_lock; firmwareHas() is the variant that takes it. Only the listed
// registers depend on the version, and any other number counts as present here, even if the unit
// holds no value for it.
bool FixtureUnit::firmwareHasLocked(quint32 reg) const
{
    const quint32 r = release(m_firmware);
    // The major version alone picks the radio family. It matters where a register exists for one
    // family only or arrived in different releases: 0x71 needs 2.1.0 on an Ember unit but 1.2.23
    // on an older one.
    const bool ember = (m_firmware >> 40) >= 2;
    switch (reg) {
    case 0x37:
        return r >= 0x010007;
    case 0x39:
        return r >= 0x010008 && !ember;
    case 0x3A:
        return r >= 0x010008;
    case 0x3F:
    case 0x40:
        // The radio watchdog: EZSP units take it too (the firmware update sets it on every unit).
        return r >= 0x01000B;
    case 0x48:
        return r >= 0x010104;
    case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E:
        return r >= 0x010206;
    case 0x6D:
    case 0x74:
        return r >= 0x020100;
    case 0x71:
    case 0x72:
        return ember ? r >= 0x020100 : r >= 0x010217;
    case 0x73:
        return ember && r >= 0x020100;
    case 0x90:
    case 0x91:
        return r >= 0x02011A;
    default:
        return true;
    }
}

// Answers from the most special case to the plainest: version check, ambient sensors, busy
// countdowns, clock-driven registers, then the stored text. A new computed register has to come
// before the plain read, or the stored value would answer first.
QStringList FixtureUnit::answerRegister(const QString& head, const QString& value, bool hasValue)
{
    const quint32 reg = head.mid(1).toUInt(nullptr, 16);
    if (!firmwareHasLocked(reg))
        return error(s_badArgument);
    // With a DALI sensor set, both reads and writes of 0x59 end in this block, so the plain
    // register of that number is neither read nor changed.
    if (reg == 0x59 && m_ambient) {
        if (head[0] == QLatin1Char('G')) {
            if (hasValue)
                return error(s_badArgument);
            // For an index without a child, value() yields a default DaliChild, so the sensor
            // function then gets level 0.
            const quint16 level = m_dali.child(m_ambientChild).level;
            return {head + QStringLiteral(": ") + hex(m_ambient(level, m_ambientGain) & 0xFFFF, 4)};
        }
        bool ok = false;
        const int gain = int(value.toUInt(&ok, 16));
        if (!ok || value.size() != 2)
            return error(s_badArgument);
        // Kept for later reads and also appended to the history, so a test can see the order of
        // gain changes and repeated writes of the same gain.
        m_ambientGain = gain;
        m_ambientGainWrites << gain;
        return {head + QStringLiteral(": ") + value};
    }
    // Reached only when no DALI sensor is set. Only reads are computed; a write falls through and
    // is stored as a plain register value.
    if (reg == 0x59 && m_ambientByLevel && head[0] == QLatin1Char('G') && !hasValue) {
        const quint16 level = quint16(m_registers.value(0x26, QStringLiteral("0")).toUInt(nullptr, 16));
        return {head + QStringLiteral(": ") + hex(m_ambientByLevel(level) & 0xFFFFFF, 6)};
    }
    if (head[0] == QLatin1Char('G') && !hasValue) {
        // Enumeration and power analysis still running.
        if (reg == 0x68 && m_enumerationBusyLeft > 0) {
            --m_enumerationBusyLeft;
            return {head + QStringLiteral(": FF")};
        }
        // The three power registers count down separately, so polling 0x77 does not bring 0x78 or
        // 0x79 any closer to ready.
        if (reg >= 0x77 && reg <= 0x79 && m_powerBusyLeft[reg - 0x77] > 0) {
            --m_powerBusyLeft[reg - 0x77];
            return {head + QStringLiteral(": FFFFFFFF")};
        }
    }
    // Whole seconds since the last boot plus the start value: start 100 and 2500 ms elapsed give
    // 102, sent as "00000066". The max() stops a clock set before the boot time from wrapping the
    // unsigned sum. Without a clock, 0x0C is an ordinary register.
    if (head[0] == QLatin1Char('G') && !hasValue && m_now && reg == 0x0C)
        return {head + QStringLiteral(": ") + hex(m_uptimeStart + quint64(std::max<qint64>(0, nowMs() - m_bootMs) / 1000), 8)};
    // Computed on each read, so a value stored in 0x7C never shows in a reply. Without a clock the
    // loader is never busy.
    if (head[0] == QLatin1Char('G') && !hasValue && reg == 0x7C)
        return {head + QStringLiteral(": ") + QLatin1String(m_now && nowMs() < m_busyUntilMs ? "01" : "00")};
    if (head[0] == QLatin1Char('G')) {
        if (hasValue || !m_registers.contains(reg))
            return error(s_badArgument);
        return {head + QStringLiteral(": ") + m_registers.value(reg)};
    }
    // The serial number must be tried before the general refusal of register 2 below. The member
    // and the register change together, and the reply shows the stored upper-case form rather than
    // the digits as sent.
    if (reg == 2 && m_serialWritable && hasValue && value.size() == 8 && isHex(value)) {
        m_serial = value.toUInt(nullptr, 16);
        m_registers.insert(reg, hex(m_serial, 8));
        return {head + QStringLiteral(": ") + m_registers.value(reg)};
    }
    if (!hasValue || reg == 0 || reg == 2)
        return error(s_badArgument);
    // The text is stored as sent, with no check of digits or length, and a register the unit did
    // not hold yet is created.
    m_registers.insert(reg, value);
    return {head + QStringLiteral(": ") + value};
}

QStringList FixtureUnit::answerBus(const QString& request, const QString& head, const QString& value, bool hasValue)
{
    // "Rll" firmware code, "Rllrr" register read, "Rllrr vvvv" register write.
    const QString digits = head.mid(1);
    // A malformed address is an unknown command, while a well-formed one with nobody at that
    // location answers "no device". The order of the checks keeps these two errors apart.
    if (!isHex(digits) || (digits.size() != 2 && digits.size() != 4))
        return error(s_unknownCommand);
    const quint8 location = quint8(digits.left(2).toUInt(nullptr, 16));
    auto it = m_bus.find(location);
    if (it == m_bus.end())
        return error(s_noDevice);
    if (digits.size() == 2) {
        if (hasValue)
            return error(s_badArgument);
        return {head + QStringLiteral(": ") + hex(it->code, 8)};
    }
    const quint8 reg = quint8(digits.mid(2).toUInt(nullptr, 16));
    if (!hasValue) {
        if (!it->registers.contains(reg))
            return error(s_badArgument);
        return {head + QStringLiteral(": ") + hex(it->registers.value(reg), 4)};
    }
    // ok is also false for a number over 32 bits, so such a write leaves the device unchanged.
    bool ok = false;
    const quint32 v = value.toUInt(&ok, 16);
    if (!ok)
        return error(s_badArgument);
    it->registers.insert(reg, v);
    // The guard is an int with -1 for unset, which no 16-bit word can equal. On a match the
    // device, including the word just written, is copied to 0x40 + location: bar 3 also appears at
    // 0x43. The two entries are independent from then on.
    if (reg == 0xA1 && m_lightBarGuard >= 0 && v == quint32(m_lightBarGuard) && location < 8)
        m_bus.insert(quint8(0x40 + location), *it);
    Q_UNUSED(request);
    return {head + QStringLiteral(": ") + value};
}

// Carries out the "!" requests, most of which only count or record something for the test to
// query. Apart from "!N1", which replies as "!N", an accepted request is repeated in its reply.
QStringList FixtureUnit::answerBang(const QString& request)
{
    const auto ok = [&] { return QStringList {request + QStringLiteral(": OK")}; };
    if (request == QLatin1String("!B") || request == QLatin1String("!M")
        || (request.startsWith(QLatin1String("!P")) && (request.size() == 2 || isHex(request.mid(2))))) {
        m_bootloads << request;
        // A processor bootload restarts the uptime from 0 and sets no busy time; the other
        // bootloads keep the uptime running and make the loader busy instead.
        if (request == QLatin1String("!B")) {
            m_bootMs = nowMs();
            m_uptimeStart = 0;
        } else {
            m_busyUntilMs = nowMs() + m_busyMs;
        }
        // The outcome is not reported back: a bootload aimed at a location without a device
        // changes no version but still answers OK.
        takeVersion(request);
        return ok();
    }
    if (request == QLatin1String("!N") || request == QLatin1String("!N1")) {
        ++m_networkChanges;
        // Copies the values, so later register writes do not alter the record. They come straight
        // from the map without the version check, so the key in 0x73 is recorded even on firmware
        // that refuses to read it.
        m_lastChange = NetworkChange {request, m_registers.value(0x3B), m_registers.value(0x3C),
                                      m_registers.value(0x3D), m_registers.value(0x3E), m_registers.value(0x73)};
        return {QStringLiteral("!N: OK")};
    }
    if (request == QLatin1String("!R") || request == QLatin1String("!W")) {
        ++m_reboots;
        return ok();
    }
    if (request == QLatin1String("!U") || request == QLatin1String("!L") || request == QLatin1String("!K")
        || request == QLatin1String("!C")) {
        // Counted per request text for resets(). "!U" is only counted; the other three also empty
        // the store they belong to.
        ++m_resets[request];
        if (request == QLatin1String("!L"))
            m_log.clear();
        else if (request == QLatin1String("!K"))
            m_emberLog.clear();
        else if (request == QLatin1String("!C"))
            m_eeprom.clear();
        return ok();
    }
    if (request == QLatin1String("!Y")) {
        // The result is stored at once, and the busy countdown merely hides it from reads. This
        // replaces any count that setLightBars() put into 0x68.
        m_registers.insert(0x68, hex(quint64(m_dali.childCount()), 2));
        m_enumerationBusyLeft = m_enumerationBusyPolls;
        return ok();
    }
    if (request == QLatin1String("!A")) {
        ++m_powerAnalyses;
        for (int i = 0; i < 3; ++i) {
            // Without a configured result, the stored value is itself the "not ready" pattern, so
            // reads never become ready however often they are repeated. Each "!A" also restarts
            // all three countdowns.
            m_registers.insert(0x77 + i, m_hasPowerResult ? hex(m_powerResult[i], 8) : QStringLiteral("FFFFFFFF"));
            m_powerBusyLeft[i] = m_powerBusyPolls;
        }
        return ok();
    }
    return error(s_unknownCommand);
}

qint64 FixtureUnit::nowMs() const
{
    // Without a clock, time stands still at 0.
    return m_now ? m_now() : 0;
}

// Copies m_loadedVersion to the place the bootload request names. The caller holds m_lock. The
// order of the branches matters, because several targets share a form: "10" must mean the battery
// before two-digit targets are taken as DALI children.
void FixtureUnit::takeVersion(const QString& request)
{
    const quint32 v = m_loadedVersion;
    if (v == 0)
        return;
    const QString target = request.mid(2);
    // Register 1 holds the whole version and registers 3 and 4 its halves, with an empty low byte:
    // 0x020315 gives 0x02031500, 0x0203 and 0x1500.
    const auto setBattery = [&](QMap<quint8, quint32>& regs) {
        regs.insert(1, v << 8);
        regs.insert(3, v >> 8);
        regs.insert(4, (v << 8) & 0xFFFF);
    };
    // "!B" and "!M" leave target empty, so they must be tested before the empty target that stands
    // for the power board.
    if (request == QLatin1String("!B")) {
        // Replaces the upper bits and keeps the 24 build-date bits: 0x020200 loaded over
        // 0x02011E170C01 gives 0x020200170C01. The set of registers the unit admits to having
        // changes with the very next request.
        m_firmware = (quint64(v) << 24) | (m_firmware & 0xFFFFFF);
        m_registers.insert(0, hex(m_firmware, 12));
    } else if (request == QLatin1String("!M")) {
        m_registers.insert(0x9B, hex(quint64(v) << 8, 8));
    } else if (target.isEmpty() || (target == QLatin1String("00") && m_dali.childCount() == 0)) {
        m_power.insert(1, v << 8);
    } else if (target.size() == 1) {
        // find() rather than operator[], which would create a device at an empty location.
        auto it = m_bus.find(quint8(target.toUInt(nullptr, 16)));
        if (it != m_bus.end()) {
            it->registers.insert(3, v >> 8);
            it->registers.insert(4, (v << 8) & 0xFFFF);
        }
    } else if (target == QLatin1String("C0") || target == QLatin1String("C2")) {
        auto it = m_bus.find(quint8(target.toUInt(nullptr, 16)));
        if (it != m_bus.end())
            setBattery(it->registers);
    } else if (target == QLatin1String("10")) {
        setBattery(m_qBattery);
    } else if (target.size() == 2 && int(target.toUInt(nullptr, 16)) < m_dali.childCount()) {
        DaliChild& child = m_dali.childRef(int(target.toUInt(nullptr, 16)));
        // Packs one hexadecimal digit per part: 2.1.5 (0x020105) becomes 0x215, stored as 0x02 at
        // offset 9 and 0x15 at offset 10.
        const quint16 digits = quint16(((v >> 16) & 0xF) << 8 | ((v >> 8) & 0xF) << 4 | (v & 0xF));
        child.banks[0][9] = char(digits >> 8);
        child.banks[0][10] = char(digits & 0xFF);
    }
}

void FixtureUnit::setClock(std::function<qint64()> nowMs, quint32 startSeconds)
{
    QMutexLocker locker(&m_lock);
    m_now = std::move(nowMs);
    // Takes the present moment as the boot time, so the uptime reads startSeconds right after this
    // call. An empty function removes the clock.
    m_bootMs = m_now ? m_now() : 0;
    m_uptimeStart = startSeconds;
}

void FixtureUnit::setBootloadBusyMs(int ms)
{
    QMutexLocker locker(&m_lock);
    // Used when the next bootload starts; a busy period already running keeps its end.
    m_busyMs = ms;
}

void FixtureUnit::setVersionAfterBootload(quint32 release)
{
    QMutexLocker locker(&m_lock);
    // Stays in force for every later bootload until it is set again.
    m_loadedVersion = release;
}

// Matches the request against one form after another; a request that fits none, such as "G12" with
// too few digits, drops through to the unknown-command error at the end. The caller holds m_lock.
QStringList FixtureUnit::answer(const QString& request)
{
    const QString head = request.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, further spaces included, so "T Hall 2" sets the name "Hall
    // 2".
    const QString value = request.section(QLatin1Char(' '), 1);
    // Tells "T " (write an empty name) from "T" (read the name); value is empty in both cases.
    const bool hasValue = request.contains(QLatin1Char(' '));
    if (request.isEmpty())
        return error(s_unknownCommand);
    const QChar kind = request[0];

    // Register read "Grrrr" and write "Srrrr value".
    if (head.size() == 5 && (kind == QLatin1Char('G') || kind == QLatin1Char('S')) && isHex(head.mid(1)))
        return answerRegister(head, value, hasValue);

    // Name read "T" and write "T name".
    if (head == QLatin1String("T")) {
        if (hasValue)
            m_name = value;
        return {QStringLiteral("T: ") + m_name};
    }

    // Loader page "Bpppp <64 hex digits>".
    if (head.size() == 5 && kind == QLatin1Char('B') && isHex(head.mid(1))) {
        // Exactly 32 bytes per page; imageLocked() relies on this when it places pages at
        // multiples of 32.
        if (value.size() != 64 || !isHex(value))
            return error(s_badArgument);
        m_pages.insert(quint16(head.mid(1).toUInt(nullptr, 16)), QByteArray::fromHex(value.toLatin1()));
        // Counts writes, not distinct pages: writing a page again replaces its bytes and still
        // adds one.
        ++m_pageWrites;
        return {head + QStringLiteral(": ") + value};
    }

    // Checksum of the first n image bytes "Cnnnnnnnn".
    if (head.size() == 9 && kind == QLatin1Char('C') && isHex(head.mid(1)) && !hasValue) {
        const QByteArray img = imageLocked();
        const quint32 length = head.mid(1).toUInt(nullptr, 16);
        // Keeps crc32() from reading past the end of the image. A length equal to the image size
        // is allowed, and length 0 gives checksum 00000000.
        if (length > quint32(img.size()))
            return error(s_badArgument);
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(img.constData()), uInt(length));
        return {head + QStringLiteral(": ") + hex(quint32(crc), 8)};
    }

    // Power board "Pxx", "Oxx vvvvvvvv", "Q00xx[ vvvvvvvv]"; battery of a Q-form unit "Q10xx".
    if ((kind == QLatin1Char('P') && head.size() == 3 && !hasValue && isHex(head.mid(1)))
        || (kind == QLatin1Char('Q') && head.size() == 5 && head.startsWith(QLatin1String("Q00")) && isHex(head.mid(3)))) {
        // The last two digits are the register in both forms, "P05" and "Q0005". Only the Q form
        // can get here with a value, since the P form is matched without one; writes in P style
        // use "O".
        const quint8 reg = quint8(head.right(2).toUInt(nullptr, 16));
        if (hasValue) {
            bool ok = false;
            const quint32 v = value.toUInt(&ok, 16);
            if (!ok)
                return error(s_badArgument);
            m_power.insert(reg, v);
            return {head + QStringLiteral(": ") + value};
        }
        if (!m_power.contains(reg))
            return error(s_badArgument);
        return {head + QStringLiteral(": ") + hex(m_power.value(reg), 8)};
    }
    if (kind == QLatin1Char('O') && head.size() == 3 && hasValue && isHex(head.mid(1))) {
        bool ok = false;
        const quint32 v = value.toUInt(&ok, 16);
        if (!ok)
            return error(s_badArgument);
        m_power.insert(quint8(head.mid(1).toUInt(nullptr, 16)), v);
        return {head + QStringLiteral(": ") + value};
    }
    if (kind == QLatin1Char('Q') && head.size() == 5 && head.startsWith(QLatin1String("Q10")) && !hasValue
        && isHex(head.mid(3))) {
        const quint8 reg = quint8(head.mid(3).toUInt(nullptr, 16));
        // A missing battery register answers "no device", unlike a missing power register, which
        // is a bad argument.
        if (!m_qBattery.contains(reg))
            return error(s_noDevice);
        return {head + QStringLiteral(": ") + hex(m_qBattery.value(reg), 4)};
    }

    // Light-bar bus.
    if (kind == QLatin1Char('R'))
        return answerBus(request, head, value, hasValue);

    // Event log "L" / "Lxxxx": 8 digits of time, 2 of type, 2 of state.
    if (kind == QLatin1Char('L') && !hasValue && (head.size() == 1 || (head.size() == 5 && isHex(head.mid(1))))) {
        // "L" alone means the newest entry. On an empty log the index becomes -1, which the range
        // check turns into an error.
        const int index = head.size() == 1 ? int(m_log.size()) - 1 : int(head.mid(1).toUInt(nullptr, 16));
        if (index < 0 || index >= m_log.size())
            return error(s_badArgument);
        const LogEntry& e = m_log.at(index);
        return {head + QStringLiteral(": ") + hex(e.timestamp, 8) + hex(e.type, 2) + hex(e.state, 2)};
    }
    // Ember log "K" (extents) / "Kxxxx01".
    if (kind == QLatin1Char('K') && !hasValue) {
        if (head.size() == 1)
            return {QStringLiteral("K: ") + hex(m_emberExtents[0], 4) + hex(m_emberExtents[1], 4)
                    + hex(m_emberExtents[2], 4)};
        // Four digits of index and a fixed "01": "K000301" reads entry 3. Any other length falls
        // through to the unknown-command error.
        if (head.size() == 7 && head.endsWith(QLatin1String("01")) && isHex(head.mid(1))) {
            const int index = int(head.mid(1, 4).toUInt(nullptr, 16));
            if (index >= m_emberLog.size())
                return error(s_badArgument);
            return {head + QStringLiteral(": ") + m_emberLog.at(index)};
        }
    }
    // EEPROM word "Mxxxx".
    if (kind == QLatin1Char('M') && head.size() == 5 && !hasValue && isHex(head.mid(1)))
        return {head + QStringLiteral(": ") + hex(m_eeprom.value(quint16(head.mid(1).toUInt(nullptr, 16)), 0xFFFF), 4)};

    // Radio module pass-through "W" + AT command (SerialNet units only).
    if (kind == QLatin1Char('W') && request.startsWith(QLatin1String("WAT"))) {
        // Units with an Ember radio have no SerialNet module to pass the command to, so they treat
        // it as unknown. The module's own reply lines are returned without the "W".
        if (hasEmberRadio())
            return error(s_unknownCommand);
        return m_radio.handle(request.mid(1));
    }

    // DALI requests "Y" + bytes.
    if (kind == QLatin1Char('Y') && !hasValue) {
        QString v;
        if (!m_dali.handle(request.mid(1), v))
            return error(s_badArgument);
        return {request + QStringLiteral(": ") + v};
    }

    if (kind == QLatin1Char('!'))
        return answerBang(request);
    return error(s_unknownCommand);
}

void FixtureUnit::setEcho(bool on)
{
    QMutexLocker locker(&m_lock);
    m_echo = on;
}

// Bypasses the version check and the write protection. Setting 0 or 2 here changes only the text a
// read returns, not m_firmware or m_serial.
void FixtureUnit::setRegister(quint32 reg, const QString& value)
{
    QMutexLocker locker(&m_lock);
    m_registers.insert(reg, value);
}

// Returns the stored text, which can differ from the reply to a "G" request: busy countdowns,
// uptime and ambient values are not applied. Empty for a register the unit does not hold.
QString FixtureUnit::registerValue(quint32 reg) const
{
    QMutexLocker locker(&m_lock);
    return m_registers.value(reg);
}

QMap<quint32, QString> FixtureUnit::registers() const
{
    QMutexLocker locker(&m_lock);
    return m_registers;
}

bool FixtureUnit::hasRegister(quint32 reg) const
{
    QMutexLocker locker(&m_lock);
    return m_registers.contains(reg);
}

void FixtureUnit::setName(const QString& name)
{
    QMutexLocker locker(&m_lock);
    m_name = name;
}

QString FixtureUnit::name() const
{
    QMutexLocker locker(&m_lock);
    return m_name;
}

void FixtureUnit::setLightBarBootloadGuard(quint16 word)
{
    QMutexLocker locker(&m_lock);
    m_lightBarGuard = word;
}

void FixtureUnit::setSerialWritable(bool on)
{
    QMutexLocker locker(&m_lock);
    m_serialWritable = on;
}

quint32 FixtureUnit::serialNumber() const
{
    return m_serial;
}

// Updates the number and register 0 together. Values of registers the new version lacks stay in
// the map and become readable again if the version is raised.
void FixtureUnit::setFirmwareVersion(quint64 version)
{
    QMutexLocker locker(&m_lock);
    m_firmware = version;
    m_registers.insert(0, hex(version, 12));
}

quint64 FixtureUnit::firmwareVersion() const
{
    QMutexLocker locker(&m_lock);
    return m_firmware;
}

// Takes no lock, because answer() calls it with m_lock already held and the mutex is not
// recursive.
bool FixtureUnit::hasEmberRadio() const
{
    return (m_firmware >> 40) >= 2;
}

bool FixtureUnit::firmwareHas(quint32 reg) const
{
    QMutexLocker locker(&m_lock);
    return firmwareHasLocked(reg);
}

void FixtureUnit::setPowerRegister(quint8 reg, quint32 value)
{
    QMutexLocker locker(&m_lock);
    m_power.insert(reg, value);
}

// Gives 0 for a register that was never set, where a "P" request would answer an error.
quint32 FixtureUnit::powerRegister(quint8 reg) const
{
    QMutexLocker locker(&m_lock);
    return m_power.value(reg);
}

// Replaces a device already at this location together with all its registers.
void FixtureUnit::setBusDevice(quint8 location, quint32 firmwareCode, const QMap<quint8, quint32>& registers)
{
    QMutexLocker locker(&m_lock);
    m_bus.insert(location, BusDevice {firmwareCode, registers});
}

void FixtureUnit::removeBusDevice(quint8 location)
{
    QMutexLocker locker(&m_lock);
    m_bus.remove(location);
}

bool FixtureUnit::hasBusDevice(quint8 location) const
{
    QMutexLocker locker(&m_lock);
    return m_bus.contains(location);
}

// Gives 0 both for a missing device and for a missing register; hasBusDevice() tells the first
// case apart.
quint32 FixtureUnit::busRegister(quint8 location, quint8 reg) const
{
    QMutexLocker locker(&m_lock);
    return m_bus.value(location).registers.value(reg);
}

void FixtureUnit::setLightBars(int count, quint32 firmwareVersion, quint32 firmwareCode)
{
    QMutexLocker locker(&m_lock);
    // Removes the old bars first, so a smaller count leaves none behind. Batteries and bars copied
    // to 0x40 and above stay.
    for (quint8 location = 0; location < 8; ++location)
        m_bus.remove(location);
    for (int i = 0; i < count && i < 8; ++i) {
        // The version is split as takeVersion() does it: 0x01020300 gives 0x0102 in register 3 and
        // 0x0300 in register 4.
        const QMap<quint8, quint32> regs {{3, firmwareVersion >> 16}, {4, firmwareVersion & 0xFFFF}};
        m_bus.insert(quint8(i), BusDevice {firmwareCode, regs});
    }
    m_registers.insert(0x68, hex(quint64(count), 2));
}

void FixtureUnit::setQBatteryRegister(quint8 reg, quint32 value)
{
    QMutexLocker locker(&m_lock);
    m_qBattery.insert(reg, value);
}

// An empty function switches the sensor off, and 0x59 goes back to the by-level sensor or the
// plain register. The gain index is kept.
void FixtureUnit::setAmbientSensor(int child, const AmbientSensor& ambient)
{
    QMutexLocker locker(&m_lock);
    m_ambientChild = child;
    m_ambient = ambient;
}

void FixtureUnit::setRequestHook(const RequestHook& hook)
{
    QMutexLocker locker(&m_lock);
    m_requestHook = hook;
}

void FixtureUnit::setAmbientByTemporaryLevel(const AmbientByLevel& level)
{
    QMutexLocker locker(&m_lock);
    m_ambientByLevel = level;
}

int FixtureUnit::ambientGain() const
{
    QMutexLocker locker(&m_lock);
    return m_ambientGain;
}

QList<int> FixtureUnit::ambientGainWrites() const
{
    QMutexLocker locker(&m_lock);
    return m_ambientGainWrites;
}

// Returns a copy; changes to it reach the unit only through setDali().
DaliBus FixtureUnit::dali() const
{
    QMutexLocker locker(&m_lock);
    return m_dali;
}

void FixtureUnit::setDali(const DaliBus& bus)
{
    QMutexLocker locker(&m_lock);
    m_dali = bus;
}

int FixtureUnit::addDaliChild(const DaliChild& child)
{
    QMutexLocker locker(&m_lock);
    return m_dali.addChild(child);
}

DaliChild FixtureUnit::daliChild(int index) const
{
    QMutexLocker locker(&m_lock);
    return m_dali.child(index);
}

SerialNetModule FixtureUnit::radio() const
{
    QMutexLocker locker(&m_lock);
    return m_radio;
}

void FixtureUnit::setRadio(const SerialNetModule& module)
{
    QMutexLocker locker(&m_lock);
    m_radio = module;
}

void FixtureUnit::addLogEntry(const LogEntry& entry)
{
    QMutexLocker locker(&m_lock);
    m_log.append(entry);
}

int FixtureUnit::logSize() const
{
    QMutexLocker locker(&m_lock);
    return int(m_log.size());
}

// The extents are reported as given and are not checked against the number of entries. "!K" clears
// the entries but leaves the extents.
void FixtureUnit::setEmberLog(const QStringList& entries, quint16 tail, quint16 head, quint16 powerUp)
{
    QMutexLocker locker(&m_lock);
    m_emberLog = entries;
    m_emberExtents[0] = tail;
    m_emberExtents[1] = head;
    m_emberExtents[2] = powerUp;
}

void FixtureUnit::setEepromWord(quint16 address, quint16 value)
{
    QMutexLocker locker(&m_lock);
    m_eeprom.insert(address, value);
}

int FixtureUnit::resets(const QString& request) const
{
    QMutexLocker locker(&m_lock);
    return m_resets.value(request);
}

QByteArray FixtureUnit::image() const
{
    QMutexLocker locker(&m_lock);
    return imageLocked();
}

int FixtureUnit::pagesWritten() const
{
    QMutexLocker locker(&m_lock);
    return m_pageWrites;
}

// Builds the image from the pages received so far; the caller holds m_lock.
QByteArray FixtureUnit::imageLocked() const
{
    QByteArray img;
    // lastKey() below must not be called on an empty map.
    if (m_pages.isEmpty())
        return img;
    // The highest page sets the size, and the fill covers the gaps: pages 0 and 2 give 96 bytes,
    // with bytes 32 to 63 reading FF.
    img.fill(char(0xFF), (qsizetype(m_pages.lastKey()) + 1) * 32);
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        img.replace(qsizetype(it.key()) * 32, 32, it.value());
    return img;
}

QStringList FixtureUnit::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

int FixtureUnit::networkChanges() const
{
    QMutexLocker locker(&m_lock);
    return m_networkChanges;
}

FixtureUnit::NetworkChange FixtureUnit::lastNetworkChange() const
{
    QMutexLocker locker(&m_lock);
    return m_lastChange;
}

int FixtureUnit::reboots() const
{
    QMutexLocker locker(&m_lock);
    return m_reboots;
}

int FixtureUnit::bootloads() const
{
    QMutexLocker locker(&m_lock);
    return int(m_bootloads.size());
}

QStringList FixtureUnit::bootloadRequests() const
{
    QMutexLocker locker(&m_lock);
    return m_bootloads;
}

// Takes effect at the next "!Y", which loads the countdown from it.
void FixtureUnit::setEnumerationBusyPolls(int polls)
{
    QMutexLocker locker(&m_lock);
    m_enumerationBusyPolls = polls;
}

// Only stored here; 0x77 to 0x79 change at the next "!A".
void FixtureUnit::setPowerAnalysisResult(quint32 p0, quint32 p1, quint32 p100, int busyPolls)
{
    QMutexLocker locker(&m_lock);
    m_hasPowerResult = true;
    m_powerResult[0] = p0;
    m_powerResult[1] = p1;
    m_powerResult[2] = p100;
    m_powerBusyPolls = busyPolls;
}

int FixtureUnit::powerAnalyses() const
{
    QMutexLocker locker(&m_lock);
    return m_powerAnalyses;
}

}  // namespace fwpeer
