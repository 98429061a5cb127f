#include <gtest/gtest.h>

#include <QMutex>
#include <QThread>

#include "ashwire.h"
#include "logcapture.h"
#include "offsetclock.h"
#include "radiocoprocessorpty.h"
#include "serialthread_ember.h"

using fwpeer::RadioCoprocessorPty;
namespace ash = fwpeer::ash;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray packet(quint8 control, const QByteArray& data = {})
{
    QByteArray out;
    SerialThread_Ember::buildPacket(out, control, data);
    return out;
}

// Owner of an ASH link in the tests: collects frames and disconnections on the link thread.
class FrameSink : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> frames() const
    {
        QMutexLocker locker(&m_lock);
        return m_frames;
    }
    bool waitForFrames(int n, int ms = 3000) const
    {
        for (int i = 0; i < ms / 5 && frames().size() < n; ++i)
            QThread::msleep(5);
        return frames().size() >= n;
    }

public slots:
    void slotRcvdFrame(const QByteArray& frame)
    {
        QMutexLocker locker(&m_lock);
        m_frames << frame;
    }
    void slotUsbDisconnected() {}

private:
    mutable QMutex m_lock;
    QList<QByteArray> m_frames;
};

TEST(AshCodec, PublishedVectors)
{
    QByteArray rst = packet(0xC0);
    rst.prepend(char(0x1A));
    EXPECT_EQ(rst, hex("1A C0 38 BC 7E"));
    EXPECT_EQ(packet(0x81), hex("81 60 59 7E"));  // ACK of frame 0
    EXPECT_EQ(packet(0xA6), hex("A6 34 DC 7E"));  // NAK
    QByteArray zeros(5, '\0');
    SerialThread_Ember::dataRand(zeros);
    EXPECT_EQ(zeros, hex("42 21 A8 54 2A"));
    SerialThread_Ember::dataRand(zeros);
    EXPECT_EQ(zeros, QByteArray(5, '\0'));
}

TEST(AshCodec, CrcAgreesWithIndependentCrcCcitt)
{
    // binascii.crc_hqx(data, 0xFFFF)
    const struct { const char* data; quint16 crc; } cases[] = {
        {"", 0xFFFF}, {"00", 0xE1F0}, {"C0", 0x38BC}, {"81", 0x6059}, {"A6", 0x34DC}, {"00 42 A1", 0x02F9},
        {"31 32 33 34 35 36 37 38 39", 0x29B1}, {"00 FF 7E 7D 1A 11 13 18 20", 0xAA67},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SerialThread_Ember::calcCRC(hex(c.data)), c.crc) << c.data;
    // And with the peer's table-driven CRC over many lengths.
    QByteArray data;
    for (int i = 0; i < 300; ++i) {
        data.append(char((i * 37 + 11) & 0xFF));
        ASSERT_EQ(SerialThread_Ember::calcCRC(data), ash::crc(data)) << i;
    }
}

TEST(AshCodec, StuffingAndFramesRoundTripThroughThePeer)
{
    const QByteArray reserved = hex("7E 7D 11 13 18 1A 41");
    QByteArray stuffed = reserved;
    SerialThread_Ember::byteStuff(stuffed);
    EXPECT_EQ(stuffed, hex("7D 5E 7D 5D 7D 31 7D 33 7D 38 7D 3A 41"));
    ash::Splitter splitter;
    const QList<ash::Frame> frames = splitter.feed(packet(0x25, ash::randomise(reserved)));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].kind, ash::Kind::Data);
    EXPECT_EQ(frames[0].frmNum, 2);
    EXPECT_EQ(frames[0].ackNum, 5);
    EXPECT_EQ(frames[0].data, reserved);
}

// Decoder without a port: what it hands over, and what it answers (to no port).
class AshDecoder : public ::testing::Test
{
protected:
    AshDecoder() : link(QStringLiteral("/nonexistent/tty.none"), &sink, 115200, false)
    {
        QObject::connect(&link, &SerialThread_Ember::signalRcvdFrame, &sink, &FrameSink::slotRcvdFrame,
                         Qt::DirectConnection);
    }
    fwtest::LogCapture log {700};
    FrameSink sink;
    SerialThread_Ember link;
};

TEST_F(AshDecoder, EscapedFlagIsDataAndCancelEmptiesTheBuffer)
{
    // Data 0x3C randomises to 0x7E, which goes out stuffed as 7D 5E.
    const QByteArray wire = ash::frame(0x00, ash::randomise(hex("3C 01")));
    ASSERT_TRUE(wire.contains(hex("7D 5E")));
    link.handleBytes(hex("55 66 1A") + wire);
    ASSERT_EQ(sink.frames().size(), 1);
    EXPECT_EQ(sink.frames()[0], hex("3C 01"));
    EXPECT_EQ(log.matching(QStringLiteral("NAKing")).size(), 0);
}

TEST_F(AshDecoder, EmptyAndBadCrcFramesAreNaked)
{
    link.handleBytes(hex("7E 7E"));
    QByteArray bad = ash::frame(0x00, hex("11 22"));
    bad[bad.size() - 2] = char(bad[bad.size() - 2] ^ 0x01);
    link.handleBytes(bad);
    EXPECT_EQ(log.matching(QStringLiteral("NAKing CRC mismatch")).size(), 3);  // two empty frames, one bad CRC
    EXPECT_TRUE(sink.frames().isEmpty());
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST >> [ A0 ")).size(), 3);
}

TEST_F(AshDecoder, InSequenceRepeatedAndOutOfSequenceDataFrames)
{
    link.handleBytes(ash::frame(0x00, ash::randomise(hex("AA"))));
    ASSERT_EQ(sink.frames().size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST >> [ 81 ")).size(), 1);  // ACK with the next number
    // The same frame again with the retransmission flag: acknowledged, not handed over.
    link.handleBytes(ash::frame(0x08, ash::randomise(hex("AA"))));
    EXPECT_EQ(sink.frames().size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST >> [ 81 ")).size(), 2);
    // Two out-of-sequence frames: one NAK.
    link.handleBytes(ash::frame(0x30, ash::randomise(hex("BB"))));
    link.handleBytes(ash::frame(0x40, ash::randomise(hex("CC"))));
    EXPECT_EQ(log.matching(QStringLiteral("NAKing mismatched frame number")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST >> [ A1 ")).size(), 1);
    // The expected frame ends the reject state.
    link.handleBytes(ash::frame(0x10, ash::randomise(hex("DD"))));
    EXPECT_EQ(sink.frames().size(), 2);
    link.handleBytes(ash::frame(0x50, ash::randomise(hex("EE"))));
    EXPECT_EQ(log.matching(QStringLiteral("NAKing mismatched frame number")).size(), 2);
    // An invalid control byte is NAKed too.
    link.handleBytes(ash::frame(0x95));
    EXPECT_EQ(log.matching(QStringLiteral("Invalid control code")).size(), 1);
}

// The forms a key can take in the log: as text, its bytes in hex either way,
// and the bytes as the wire carries them (randomised at the frame's offset).
QStringList keyForms(const QByteArray& key, const QByteArray& wireBytes)
{
    QStringList forms {QString::fromLatin1(key)};
    for (const QByteArray& b : {key, wireBytes}) {
        forms << KXDebug::HexString(b) << QString::fromLatin1(b.toHex()) << QString::fromLatin1(b.toHex()).toUpper();
        forms << QString::fromLatin1(b.left(8).toHex());
    }
    return forms;
}

// The text of the log, with the byte lines' values joined as well.
QString logText(const QStringList& lines)
{
    QString bytes;
    for (const QString& l : lines)
        if (l.contains(QLatin1String("Read byte:")))
            bytes += l.section(QLatin1Char(' '), -1).remove(QLatin1Char('"'));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + bytes;
}

TEST(AshKeys, ReceivedAndSentFramesWithKeysShowNoKeyAtAnyLevel)
{
    fwtest::LogCapture log {1000};
    FrameSink sink;
    SerialThread_Ember link(QStringLiteral("/nonexistent/tty.none"), &sink, 115200, false);
    // A fixture's reply to the key register read, as the radio hands it over.
    const QByteArray key("00112233445566778899AABBCCDDEEFF");
    const QByteArray ezsp = hex("01 90 45") + QByteArray(19, char(0x01)) + "G0073: " + key;
    const QByteArray randomised = ash::randomise(ezsp);
    const QByteArray wireKey = randomised.mid(ezsp.indexOf(key), key.size());
    link.handleBytes(ash::frame(0x00, randomised));
    ASSERT_EQ(log.matching(QStringLiteral("ST << [")).size(), 1);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST << [ 00 ** ")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("ST ^^ [")).size(), 1);
    // The same text sent (a key write through the radio).
    QByteArray pkt;
    const QByteArray sent = hex("02 00 34") + QByteArray(16, char(0x01)) + "S0073 " + key;
    SerialThread_Ember::buildPacket(pkt, 0x00, ash::randomise(sent), true);
    const QString text = logText(log.lines());
    for (const QString& form : keyForms(key, wireKey) + keyForms(key, ash::randomise(sent).mid(sent.indexOf(key), 16)))
        EXPECT_FALSE(text.contains(form, Qt::CaseInsensitive)) << form.toStdString();
    // Frames without keys are logged in full.
    log.clear();
    link.handleBytes(ash::frame(0x10, ash::randomise(hex("02 90 27 34 12"))));
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("ST << [ 10 ")).size(), 1);
    EXPECT_TRUE(log.matchingUnquoted(QStringLiteral("**")).isEmpty());
}

// A link on the simulated coprocessor's pseudo-terminal.
class AshLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.isOpen());
        link = std::make_unique<SerialThread_Ember>(peer.slavePath(), &sink, 115200, false);
        link->setClock(&clock);
        QObject::connect(link.get(), &SerialThread_Ember::signalRcvdFrame, &sink, &FrameSink::slotRcvdFrame,
                         Qt::DirectConnection);
        link->start();
        ASSERT_TRUE(waitConnected());
    }
    void TearDown() override
    {
        link->m_stopRequested = true;
        link->wait();
    }
    bool waitConnected()
    {
        for (int i = 0; i < 600 && !link->isConnected(); ++i)
            QThread::msleep(5);
        return link->isConnected();
    }
    static int dataFrames(const QList<ash::Frame>& frames)
    {
        return int(std::count_if(frames.begin(), frames.end(), [](const ash::Frame& f) {
            return f.kind == ash::Kind::Data;
        }));
    }
    QList<ash::Frame> dataOnly() const
    {
        QList<ash::Frame> out;
        for (const ash::Frame& f : peer.hostFrames())
            if (f.kind == ash::Kind::Data)
                out << f;
        return out;
    }

    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    FrameSink sink;
    std::unique_ptr<SerialThread_Ember> link;
};

TEST_F(AshLink, StartsWithResetAndNumbersDataFramesFromZero)
{
    EXPECT_TRUE(peer.received().startsWith(hex("1A C0 38 BC 7E")));
    link->sendData(hex("01 00 27"));
    link->sendData(hex("02 00 27"));
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return dataFrames(f) >= 2; }, 3000));
    const QList<ash::Frame> data = dataOnly();
    EXPECT_EQ(data[0].control, 0x00);
    EXPECT_EQ(data[0].data, hex("01 00 27"));
    // Frame number 1, not resent; the acknowledgement number depends on whether
    // the coprocessor's reply to the first frame came in before the second was sent.
    EXPECT_EQ(data[1].control & 0x78, 0x10);
    // The first frame's data on the wire is XORed with the randomisation sequence.
    EXPECT_TRUE(peer.received().contains(QByteArray(1, char(0x00)) + hex("43 21 8F")));
}

TEST_F(AshLink, FramesFromTheCoprocessorAreHandedOverAndAcknowledged)
{
    peer.sendEzspFrame(hex("05 80 27 34 12"));
    ASSERT_TRUE(sink.waitForFrames(1));
    EXPECT_EQ(sink.frames()[0], hex("05 80 27 34 12"));
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return !f.isEmpty() && f.last().kind == ash::Kind::Ack; }, 3000));
    EXPECT_EQ(peer.hostFrames().last().control, 0x81);
}

TEST_F(AshLink, CorruptFrameIsNakedAndTheRepeatAccepted)
{
    peer.corruptNextDataFrames(1);
    peer.sendEzspFrame(hex("09 80 27 01 00"));
    ASSERT_TRUE(sink.waitForFrames(1));
    EXPECT_EQ(sink.frames()[0], hex("09 80 27 01 00"));
    const QList<ash::Frame> frames = peer.hostFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const ash::Frame& f) { return f.control == 0xA0; }));
}

TEST_F(AshLink, SwappedFramesAreNakedAndRecovered)
{
    peer.swapNextTwoDataFrames();
    peer.core().setHandler(0x00, [](const QByteArray&) {
        fwpeer::EzspCoprocessor::Answer a;
        a.parameters = QByteArray::fromHex("04020067");
        a.callbacks.append({0x19, QByteArray::fromHex("90")});
        return a;
    });
    link->sendData(hex("01 00 00 04"));
    ASSERT_TRUE(sink.waitForFrames(2));
    EXPECT_EQ(quint8(sink.frames()[0][2]), 0x00);
    EXPECT_EQ(quint8(sink.frames()[1][2]), 0x19);
}

TEST_F(AshLink, UnacknowledgedFrameIsResentWithTheRetransmitBitAfterTheAckTime)
{
    peer.dropNextDataFrames(1);
    link->sendData(hex("03 00 27"));
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return dataFrames(f) >= 1; }, 3000));
    QThread::msleep(50);
    EXPECT_EQ(dataOnly().size(), 1);  // nothing resent before the time
    clock.advance(SerialThread_Ember::s_ackTimeoutMs);
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return dataFrames(f) >= 2; }, 3000));
    const ash::Frame again = dataOnly()[1];
    EXPECT_TRUE(again.retransmit);
    EXPECT_EQ(again.frmNum, 0);
    EXPECT_EQ(again.data, hex("03 00 27"));
    ASSERT_TRUE(peer.waitForEzspRequests(1, 3000));
}

TEST_F(AshLink, ResetMidStreamResendsNothingStale)
{
    peer.dropNextDataFrames(1);
    link->sendData(hex("04 00 27"));
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return dataFrames(f) >= 1; }, 3000));
    ASSERT_TRUE(link->sendResetFrame());
    link->reset();
    ASSERT_TRUE(peer.waitForResets(2, 3000));
    ASSERT_TRUE(waitConnected());
    QThread::msleep(30);
    clock.advance(3 * SerialThread_Ember::s_ackTimeoutMs);
    QThread::msleep(60);
    EXPECT_EQ(dataOnly().size(), 1);
    link->sendData(hex("05 00 27"));
    ASSERT_TRUE(peer.waitFor([](const auto& f) { return dataFrames(f) >= 2; }, 3000));
    const ash::Frame fresh = dataOnly()[1];
    EXPECT_EQ(fresh.control, 0x00);
    EXPECT_EQ(fresh.data, hex("05 00 27"));
}

TEST_F(AshLink, ErrorFrameLeadsToANewResetAndNumbersStartAgain)
{
    link->sendData(hex("06 00 27"));
    ASSERT_TRUE(peer.waitForEzspRequests(1, 3000));
    peer.sendEzspFrame(hex("06 80 27 00 00"));
    ASSERT_TRUE(sink.waitForFrames(1));
    peer.sendError();
    ASSERT_TRUE(peer.waitForResets(2, 3000));
    ASSERT_TRUE(waitConnected());
    link->sendData(hex("07 00 27"));
    ASSERT_TRUE(peer.waitForEzspRequests(2, 3000));
    EXPECT_EQ(dataOnly().last().control, 0x00);
    peer.sendEzspFrame(hex("07 80 27 00 00"));
    ASSERT_TRUE(sink.waitForFrames(2));
}

TEST_F(AshLink, OwnersResetRightAfterTheLinksOwnIsNotRepeated)
{
    // The link's own RST has its RSTACK and nothing has been sent since.
    ASSERT_TRUE(link->sendResetFrame());
    link->reset();
    link->sendData(hex("01 00 00 04"));
    ASSERT_TRUE(peer.waitForEzspRequests(1, 3000));
    EXPECT_EQ(peer.resets(), 1);
    // After traffic a reset is a new one.
    ASSERT_TRUE(link->sendResetFrame());
    link->reset();
    EXPECT_TRUE(peer.waitForResets(2, 3000));
}

TEST(AshReset, PendingResetIsSharedUntilItsAckTimeHasPassed)
{
    fwtest::OffsetClock clock;
    RadioCoprocessorPty peer;
    peer.setIgnoreReset(true);
    FrameSink sink;
    SerialThread_Ember link(peer.slavePath(), &sink, 115200, false);
    link.setClock(&clock);
    link.start();
    ASSERT_TRUE(peer.waitForResets(1, 3000));
    // Owner and loop asking together: one RST on the wire.
    EXPECT_TRUE(link.sendResetFrame());
    EXPECT_TRUE(link.isResetPending());
    // An RST left unanswered past its time is written again when the owner asks.
    clock.advance(SerialThread_Ember::s_rstAckMaxMs);
    EXPECT_TRUE(link.sendResetFrame());
    EXPECT_TRUE(peer.waitForResets(2, 3000));
    EXPECT_EQ(peer.resets(), 2);
    link.m_stopRequested = true;
    link.wait();
}

}  // namespace

#include "serialthread_ember_test.moc"
