#include "fixtureunit.h"

#include <QRegularExpression>

#include <zlib.h>

namespace fwpeer {

namespace {

constexpr const char* s_unknownCommand = "ERROR: 01";
constexpr const char* s_badArgument = "ERROR: 02";

bool isHex(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]+$"));
    return re.match(s).hasMatch();
}

}  // namespace

FixtureUnit::FixtureUnit(quint32 serialNumber) : m_serial(serialNumber)
{
    m_registers.insert(2, QStringLiteral("%1").arg(serialNumber, 8, 16, QLatin1Char('0')).toUpper());
}

QStringList FixtureUnit::handle(const QString& request)
{
    QMutexLocker locker(&m_lock);
    m_requests << request;
    QStringList lines;
    if (m_echo)
        lines << request;
    lines << answer(request);
    return lines;
}

QStringList FixtureUnit::answer(const QString& request)
{
    const QString head = request.section(QLatin1Char(' '), 0, 0);
    const QString value = request.section(QLatin1Char(' '), 1);
    const bool hasValue = request.contains(QLatin1Char(' '));

    // Register read "Grrrr" and write "Srrrr value".
    if (head.size() == 5 && (head[0] == QLatin1Char('G') || head[0] == QLatin1Char('S')) && isHex(head.mid(1))) {
        const quint32 reg = head.mid(1).toUInt(nullptr, 16);
        if (head[0] == QLatin1Char('G')) {
            if (hasValue || !m_registers.contains(reg))
                return {QString::fromLatin1(s_badArgument)};
            return {head + QStringLiteral(": ") + m_registers.value(reg)};
        }
        if (!hasValue)
            return {QString::fromLatin1(s_badArgument)};
        m_registers.insert(reg, value);
        return {head + QStringLiteral(": ") + value};
    }

    // Name read "T" and write "T name".
    if (head == QLatin1String("T")) {
        if (hasValue)
            m_name = value;
        return {QStringLiteral("T: ") + m_name};
    }

    // Loader page "Bpppp <64 hex digits>".
    if (head.size() == 5 && head[0] == QLatin1Char('B') && isHex(head.mid(1))) {
        if (value.size() != 64 || !isHex(value))
            return {QString::fromLatin1(s_badArgument)};
        m_pages.insert(quint16(head.mid(1).toUInt(nullptr, 16)), QByteArray::fromHex(value.toLatin1()));
        return {head + QStringLiteral(": ") + value};
    }

    // Checksum of the first n image bytes "Cnnnnnnnn".
    if (head.size() == 9 && head[0] == QLatin1Char('C') && isHex(head.mid(1)) && !hasValue) {
        const QByteArray img = imageLocked();
        const quint32 length = head.mid(1).toUInt(nullptr, 16);
        if (length > quint32(img.size()))
            return {QString::fromLatin1(s_badArgument)};
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(img.constData()), uInt(length));
        return {head + QStringLiteral(": ") + QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper()};
    }

    // Bang requests.
    if (request == QLatin1String("!B")) {
        ++m_bootloads;
        return {QStringLiteral("!B: OK")};
    }
    if (request == QLatin1String("!N") || request == QLatin1String("!N1")) {
        ++m_networkChanges;
        return {QStringLiteral("!N: OK")};
    }
    if (request == QLatin1String("!R") || request == QLatin1String("!W")) {
        ++m_reboots;
        return {request + QStringLiteral(": OK")};
    }
    return {QString::fromLatin1(s_unknownCommand)};
}

void FixtureUnit::setEcho(bool on)
{
    QMutexLocker locker(&m_lock);
    m_echo = on;
}

void FixtureUnit::setRegister(quint32 reg, const QString& value)
{
    QMutexLocker locker(&m_lock);
    m_registers.insert(reg, value);
}

QString FixtureUnit::registerValue(quint32 reg) const
{
    QMutexLocker locker(&m_lock);
    return m_registers.value(reg);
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

quint32 FixtureUnit::serialNumber() const
{
    return m_serial;
}

QByteArray FixtureUnit::image() const
{
    QMutexLocker locker(&m_lock);
    return imageLocked();
}

QByteArray FixtureUnit::imageLocked() const
{
    QByteArray img;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        const qsizetype at = qsizetype(it.key()) * 32;
        if (img.size() < at + 32)
            img.resize(at + 32, char(0xFF));
        img.replace(at, 32, it.value());
    }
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

int FixtureUnit::reboots() const
{
    QMutexLocker locker(&m_lock);
    return m_reboots;
}

int FixtureUnit::bootloads() const
{
    QMutexLocker locker(&m_lock);
    return m_bootloads;
}

}  // namespace fwpeer
