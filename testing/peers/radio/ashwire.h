#pragma once
// Coprocessor side of ASH framing, written apart from the host's link so the
// two check each other: CRC, randomisation, stuffing, frame building and a
// byte-by-byte frame splitter.

#include <QByteArray>
#include <QList>

namespace fwpeer::ash {

quint16 crc(const QByteArray& data);
QByteArray randomise(const QByteArray& data);
// Control byte and data, CRC appended, stuffed, Flag appended.
QByteArray frame(quint8 control, const QByteArray& data = {});

enum class Kind { Data, Ack, Nak, Rst, RstAck, Error, Invalid, BadCrc };

struct Frame
{
    Kind kind = Kind::Invalid;
    quint8 control = 0;
    QByteArray data;  // DATA frames: de-randomised EZSP frame
    int frmNum = 0;
    int ackNum = 0;
    bool retransmit = false;
};

// Splits a byte stream into frames (Cancel, Escape and Flag handled).
class Splitter
{
public:
    QList<Frame> feed(const QByteArray& bytes);

private:
    QByteArray m_buffer;
    bool m_escaped = false;
};

}  // namespace fwpeer::ash
