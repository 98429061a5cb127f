#include <gtest/gtest.h>

#include "ashwire.h"
#include "ezspcoprocessor.h"

using namespace fwpeer;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TEST(AshWire, FramesOfTheCoprocessorSide)
{
    EXPECT_EQ(ash::frame(0xC1, hex("02 02")), hex("C1 02 02 9B 7B 7E"));
    EXPECT_EQ(ash::frame(0x81), hex("81 60 59 7E"));
    EXPECT_EQ(ash::randomise(QByteArray(5, '\0')), hex("42 21 A8 54 2A"));
    ash::Splitter s;
    const QList<ash::Frame> f = s.feed(hex("1A C0 38 BC 7E 7E") + ash::frame(0x2B, ash::randomise(hex("7E 00"))));
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].kind, ash::Kind::Rst);
    EXPECT_EQ(f[1].kind, ash::Kind::Data);
    EXPECT_EQ(f[1].frmNum, 2);
    EXPECT_TRUE(f[1].retransmit);
    EXPECT_EQ(f[1].ackNum, 3);
    EXPECT_EQ(f[1].data, hex("7E 00"));
}

TEST(EzspCoprocessor, AnswersInTheRequestsHeaderForm)
{
    EzspCoprocessor core(8);
    EXPECT_EQ(core.handle(hex("01 00 00 04")), QList<QByteArray>{hex("01 80 00 08 02 20 67")});
    EXPECT_EQ(core.handle(hex("02 00 01 53 00 0C 02 00")), QList<QByteArray>{hex("02 80 01 53 00 00")});
    EXPECT_EQ(core.configValue(0x0C), 2);
    core.setNodeId(0x1234);
    EXPECT_EQ(core.handle(hex("03 00 27")), QList<QByteArray>{hex("03 80 27 34 12")});
    core.setConfigStatus(0x0D, 0x35);
    EXPECT_EQ(core.handle(hex("04 00 53 0D 05 00")), QList<QByteArray>{hex("04 80 53 35")});
    EXPECT_FALSE(core.hasConfigValue(0x0D));
    EXPECT_EQ(core.frameIds(), (QList<quint16>{0x00, 0x53, 0x27, 0x53}));
}

}  // namespace
