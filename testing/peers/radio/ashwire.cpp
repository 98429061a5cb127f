/*
 * Turns a control byte and data into a stuffed frame ending in a Flag, and turns received bytes
 * back into typed frames. Outgoing bytes get their CRC first and are stuffed second; Splitter
 * undoes this in reverse, removing the stuffing byte by byte and handing each complete frame to
 * classify() for the CRC check and decoding. frame() does not randomise, so a caller that sends
 * DATA passes the data through randomise() first.
 */
#include "ashwire.h"

#include <array>

namespace fwpeer::ash {

namespace {

// Entry i is what the byte i leaves in the CRC register after eight shifts with polynomial 0x1021,
// so crc() needs one lookup per byte. Entry 1 is 0x1021.
constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> t {};
    for (int i = 0; i < 256; ++i) {
        quint16 v = quint16(i << 8);
        for (int b = 0; b < 8; ++b)
            v = quint16((v << 1) ^ ((v & 0x8000) ? 0x1021 : 0));
        t[size_t(i)] = v;
    }
    return t;
}

constexpr auto s_table = makeTable();

bool reserved(quint8 b)
{
    switch (b) {
    case 0x7E: case 0x7D: case 0x11: case 0x13: case 0x18: case 0x1A: return true;
    default: return false;
    }
}

Frame classify(const QByteArray& raw)
{
    // The shortest frame is a control byte and two CRC bytes, high byte first. On a bad CRC the
    // other fields keep their defaults, and a control byte that fits no branch leaves the kind
    // Invalid.
    Frame f;
    if (raw.size() < 3 || crc(raw.left(raw.size() - 2))
                              != quint16((quint8(raw[raw.size() - 2]) << 8) | quint8(raw[raw.size() - 1]))) {
        f.kind = Kind::BadCrc;
        return f;
    }
    f.control = quint8(raw[0]);
    const QByteArray body = raw.mid(1, raw.size() - 3);
    // A clear top bit means DATA: 0x25 gives frame number 2, no retransmission and acknowledgement
    // number 5.
    if (!(f.control & 0x80)) {
        f.kind = Kind::Data;
        f.frmNum = (f.control >> 4) & 7;
        f.retransmit = f.control & 0x08;
        f.ackNum = f.control & 7;
        f.data = randomise(body);
    } else if ((f.control & 0xE0) == 0x80) {
        f.kind = Kind::Ack;
        f.ackNum = f.control & 7;
    } else if ((f.control & 0xE0) == 0xA0) {
        f.kind = Kind::Nak;
        f.ackNum = f.control & 7;
    } else if (f.control == 0xC0) {
        f.kind = Kind::Rst;
    } else if (f.control == 0xC1) {
        f.kind = Kind::RstAck;
        f.data = body;
    } else if (f.control == 0xC2) {
        f.kind = Kind::Error;
        f.data = body;
    }
    return f;
}

}  // namespace

quint16 crc(const QByteArray& data)
{
    // The register starts at 0xFFFF. For the single byte 0xC0 the index is 0x3F, the entry 0xC7BC,
    // and the result 0x38BC.
    quint16 c = 0xFFFF;
    for (const char ch : data)
        c = quint16((c << 8) ^ s_table[((c >> 8) ^ quint8(ch)) & 0xFF]);
    return c;
}

QByteArray randomise(const QByteArray& data)
{
    // XOR with a fixed sequence that begins 0x42, 0x21, 0xA8, 0x54, so running it twice gives the
    // input back. The sequence restarts with each call, which means a frame's data must be passed
    // whole.
    QByteArray out = data;
    quint8 r = 0x42;
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i] = char(quint8(out[i]) ^ r);
        const bool low = r & 1;
        r >>= 1;
        if (low)
            r ^= 0xB8;
    }
    return out;
}

QByteArray frame(quint8 control, const QByteArray& data)
{
    QByteArray plain = QByteArray(1, char(control)) + data;
    const quint16 c = crc(plain);
    plain.append(char(c >> 8)).append(char(c));
    QByteArray out;
    // The CRC bytes are stuffed too, since they can take a reserved value. The closing Flag is
    // added after the loop because it must stay bare.
    for (const char ch : plain) {
        if (reserved(quint8(ch)))
            out.append(char(0x7D)).append(char(quint8(ch) ^ 0x20));
        else
            out.append(ch);
    }
    out.append(char(0x7E));
    return out;
}

QList<Frame> Splitter::feed(const QByteArray& bytes)
{
    QList<Frame> frames;
    for (const char ch : bytes) {
        const quint8 b = quint8(ch);
        // Tested first because the byte after an Escape is data with bit 5 flipped: 0x7D 0x5E
        // becomes 0x7E and does not end the frame. Buffer and flag are members, so a frame or an
        // escape pair may be spread over several calls.
        if (m_escaped) {
            m_buffer.append(char(b ^ 0x20));
            m_escaped = false;
        } else if (b == 0x1A) {
            m_buffer.clear();
        } else if (b == 0x7D) {
            m_escaped = true;
        } else if (b == 0x7E) {
            // Flags in a row enclose nothing and produce no frame.
            if (!m_buffer.isEmpty())
                frames << classify(m_buffer);
            m_buffer.clear();
        } else if (b != 0x11 && b != 0x13) {
            m_buffer.append(ch);
        }
    }
    return frames;
}

}  // namespace fwpeer::ash
