#include <gtest/gtest.h>

#include <QCoreApplication>

#include "testpmu.h"

TEST(PMURecord, RadioAndEncryptionSupport)
{
    struct Case
    {
        quint64 sn;
        quint64 fw;
        bool gen2Ember;
        bool ember;
        bool encryption;
    };
    const Case cases[] = {
        {0x3FFFFFF, 0, false, false, false},
        {0x4000000, 0, false, true, true},
        {1, 0x010000000000ull, false, false, false},
        {1, 0x0201000A0B0Cull, false, true, true},
        {1, 0x0200FF000000ull, false, true, false},
        {1, 0x020108000000ull, true, true, false},
        {1, 0x020109000000ull, true, true, true},
    };
    for (const Case& c : cases) {
        TestPMU p(c.sn);
        p.m_EEfwRevDate = c.fw;
        p.m_isGen2Ember = c.gen2Ember;
        EXPECT_EQ(p.isEmber(), c.ember) << std::hex << c.sn << " " << c.fw;
        EXPECT_EQ(p.supportsEncryption(), c.encryption) << std::hex << c.sn << " " << c.fw;
    }
}

TEST(PMURecord, CharacterizationAndCommandState)
{
    TestPMU p(1);
    EXPECT_FALSE(p.usesFixtureCharacterization());
    p.setDaliChildCount(2);
    p.m_daliChildProdCode[0] = 0x86123456;
    p.m_daliChildProdCode[1] = 0x87000000;
    EXPECT_TRUE(p.usesFixtureCharacterization());
    p.m_daliChildProdCode[1] = 0x88000000;
    EXPECT_FALSE(p.usesFixtureCharacterization());
    p.m_isKXAV = true;
    EXPECT_TRUE(p.usesFixtureCharacterization());
    p.setDaliChildCount(40);
    EXPECT_EQ(p.m_daliChildCount, 16);

    EXPECT_EQ(p.getEESNStr(), "00000001");
    p.m_lastCommandState = 1;
    p.setLastCommandSucceeded(false);
    EXPECT_EQ(p.m_lastCommandState, 1);
    p.setLastCommandSucceeded(true);
    EXPECT_TRUE(p.lastCommandSucceeded());
    p.setLastCommandSucceeded(false);
    EXPECT_EQ(p.m_lastCommandState, 3);
}
