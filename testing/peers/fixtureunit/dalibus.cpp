/*
 * Simulates DALI control gears that are driven by frames written as hex text. handle() decodes and
 * logs a frame, then tries memory-bank access, the DTR commands, direct arc power and addressed
 * commands in that order; addressed() picks the gears and query() forms the answers. The DTR
 * values live in each child between frames, so a store command works on what earlier frames
 * loaded. Replies are hex text too: a value byte followed by 01, a bare 01 for a command, or 0000
 * when no gear answers.
 */
#include "dalibus.h"

namespace fwpeer {

namespace {

QString hex2(int v)
{
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QList<int> DaliChild::curve() const
{
    // Bank 2 holds five 16-bit values, high byte first, at offsets 3 to 12 and four single bytes
    // at 13 to 16; the list has them in that order. Bytes 01 2C at offset 3 make the first entry
    // 300.
    const QByteArray& b = banks[2];
    QList<int> c;
    for (int i = 0; i < 5; ++i)
        c << (quint8(b[3 + 2 * i]) << 8 | quint8(b[4 + 2 * i]));
    for (int i = 0; i < 4; ++i)
        c << quint8(b[13 + i]);
    return c;
}

void DaliChild::setCurve(const QList<int>& c)
{
    QByteArray& b = banks[2];
    // The inverse of curve(). A list shorter than nine entries leaves the remaining bytes as they
    // were, and entries beyond the ninth are ignored.
    for (int i = 0; i < 5 && i < c.size(); ++i) {
        b[3 + 2 * i] = char((c[i] >> 8) & 0xFF);
        b[4 + 2 * i] = char(c[i] & 0xFF);
    }
    for (int i = 0; i < 4 && 5 + i < c.size(); ++i)
        b[13 + i] = char(c[5 + i] & 0xFF);
}

void DaliChild::setIdentity(quint64 gtin, quint16 firmware, quint32 serial)
{
    QByteArray& b = banks[0];
    // All three numbers are stored high byte first: the low 48 bits of the GTIN at 3 to 8,
    // firmware at 9 and 10, serial at 11 to 14.
    for (int i = 0; i < 6; ++i)
        b[3 + i] = char((gtin >> (8 * (5 - i))) & 0xFF);
    b[9] = char(firmware >> 8);
    b[10] = char(firmware & 0xFF);
    for (int i = 0; i < 4; ++i)
        b[11 + i] = char((serial >> (8 * (3 - i))) & 0xFF);
}

int DaliBus::addChild(const DaliChild& child)
{
    m_children.append(child);
    return int(m_children.size()) - 1;
}

QList<int> DaliBus::addressed(quint8 a) const
{
    QList<int> gears;
    if (a == 0xFF) {
        for (int i = 0; i < m_children.size(); ++i)
            gears << i;
    } else if (a < 0x80) {
        // The low bit tells command from arc power, so the short address is the rest: 02 and 03
        // both mean child 1. It equals the index addChild() returned.
        const int shortAddress = a >> 1;
        if (shortAddress < m_children.size())
            gears << shortAddress;
    }
    // Group addresses: the simulated gears belong to no group.
    return gears;
}

QString DaliBus::query(const QList<int>& gears, quint8 opcode)
{
    for (int i : gears) {
        DaliChild& c = m_children[i];
        // A continue, here or inside the switch, moves on to the next gear, so the first gear with
        // something to say supplies the whole answer.
        if (!c.answers)
            continue;
        switch (opcode) {
        case 0x91:  // QUERY CONTROL GEAR PRESENT
            return QStringLiteral("FF01");
        case 0x98:  // QUERY CONTENT DTR0
            return hex2(c.dtr0) + QStringLiteral("01");
        case 0x9C:  // QUERY CONTENT DTR1
            return hex2(c.dtr1) + QStringLiteral("01");
        case 0x9D:  // QUERY CONTENT DTR2
            return hex2(c.dtr2) + QStringLiteral("01");
        case 0x99:  // QUERY DEVICE TYPE
            if (c.deviceTypes.isEmpty())
                continue;
            // Restarts the walk made with 0xA7. With types 6 and 8 the replies are FF01 here, then
            // 0601, 0801 and FE01 for the end.
            c.nextDeviceType = 0;
            return hex2(c.deviceTypes.size() == 1 ? c.deviceTypes.first() : 0xFF) + QStringLiteral("01");
        case 0xA7:  // QUERY NEXT DEVICE TYPE
            if (c.deviceTypes.size() < 2)
                continue;
            if (c.nextDeviceType >= c.deviceTypes.size())
                return QStringLiteral("FE01");
            return hex2(c.deviceTypes.at(c.nextDeviceType++)) + QStringLiteral("01");
        case 0xA0:  // QUERY ACTUAL LEVEL
            return hex2(c.level) + QStringLiteral("01");
        case 0xA2:  // QUERY MIN LEVEL
            return hex2(c.minLevel) + QStringLiteral("01");
        case 0xA5:  // QUERY FADE TIME/FADE RATE
            // The fade time goes in the upper half of the byte, with the fade rate half left at
            // zero: 5 reads as 5001.
            return hex2(c.fadeTime << 4) + QStringLiteral("01");
        case 0xFE:  // the gears' own power query: high byte now, low byte into DTR2
        {
            // A power of 300 (0x012C) answers 0101 and leaves 2C in DTR2 for a following 0x9D
            // query.
            const quint16 p = c.power();
            c.dtr2 = quint8(p & 0xFF);
            return hex2(p >> 8) + QStringLiteral("01");
        }
        default:
            return QStringLiteral("0000");
        }
    }
    return QStringLiteral("0000");
}

bool DaliBus::handle(const QString& hexBytes, QString& value)
{
    // A frame needs at least two whole bytes. Malformed text returns false, with value untouched
    // and nothing added to m_frames.
    if (hexBytes.size() < 4 || hexBytes.size() % 2 != 0)
        return false;
    QList<quint8> b;
    for (qsizetype i = 0; i < hexBytes.size(); i += 2) {
        bool ok = false;
        const uint v = hexBytes.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            return false;
        b << quint8(v);
    }
    m_frames << hexBytes;

    // The unit's own memory-bank read (5 bytes) and write (4 and more); shorter frames
    // beginning FF or FE are broadcasts.
    if ((b[0] == 0xFF && b.size() == 5) || (b[0] == 0xFE && b.size() >= 4)) {
        const int child = b[1];
        const int bank = b[2];
        const int offset = b[3];
        // Checked before banks is indexed; an absent or silent child is still a handled frame,
        // answered with 00.
        if (child >= m_children.size() || bank > 3 || !m_children[child].answers) {
            value = QStringLiteral("00");
            return true;
        }
        QByteArray& mem = m_children[child].banks[bank];
        if (b[0] == 0xFF) {
            QString data;
            // Bytes past the end of the bank read as FF, so the reply always has the requested
            // count plus the closing 01.
            for (int i = 0; i < b[4]; ++i)
                data += hex2(offset + i < mem.size() ? quint8(mem[offset + i]) : 0xFF);
            value = data + QStringLiteral("01");
            return true;
        }
        for (qsizetype i = 4; i < b.size(); ++i) {
            const qsizetype at = offset + i - 4;
            // Data past the end of the bank is dropped; a write never grows it.
            if (at < mem.size())
                mem[at] = char(b[i]);
        }
        value = QStringLiteral("01");
        return true;
    }
    // Special commands DTR0 and DTR1 reach every gear.
    if (b[0] == 0xA3 || b[0] == 0xC3) {
        for (DaliChild& c : m_children)
            (b[0] == 0xA3 ? c.dtr0 : c.dtr1) = b[1];
        value = QStringLiteral("01");
        return true;
    }
    const QList<int> gears = addressed(b[0]);
    if (!(b[0] & 1)) {  // direct arc power
        for (int i : gears)
            m_children[i].level = b[1];
        value = QStringLiteral("01");
        return true;
    }
    const quint8 opcode = b[1];
    switch (opcode) {
    case 0x2B:  // STORE THE DTR AS MIN LEVEL
        for (int i : gears)
            m_children[i].minLevel = m_children[i].dtr0;
        break;
    case 0x2E:  // STORE THE DTR AS FADE TIME
        for (int i : gears)
            m_children[i].fadeTime = m_children[i].dtr0;
        break;
    case 0xFC:  // the gears' own command: output level from DTR1:DTR0
        // A32C, C301 and then 03FC set child 1 to level 0x012C, which is 300.
        for (int i : gears)
            m_children[i].level = quint16(m_children[i].dtr1 << 8 | m_children[i].dtr0);
        break;
    default:
        // Opcodes from 0x90 up are queries, except 0xFC, which its own case catches first. Lower
        // ones without a case are acknowledged and change nothing.
        if (opcode >= 0x90) {
            value = query(gears, opcode);
            return true;
        }
        break;
    }
    value = QStringLiteral("01");
    return true;
}

}  // namespace fwpeer
