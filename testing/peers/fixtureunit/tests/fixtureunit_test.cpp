#include <gtest/gtest.h>

#include <zlib.h>

#include "fixtureunit.h"
#include "fixtureunitscript.h"

using fwpeer::FixtureUnit;
using fwpeer::FixtureUnitScript;

TEST(FixtureUnit, AnswersTheCommandSet)
{
    const QString page(64, QLatin1Char('A'));
    struct Step { QString request; QStringList reply; };
    const Step steps[] = {
        {"G0002", {"G0002: 0A123456"}},
        {"G0050", {"ERROR: 02"}},
        {"S0050 00C0ffee", {"S0050: 00C0ffee"}},
        {"G0050", {"G0050: 00C0ffee"}},
        {"S0050", {"ERROR: 02"}},
        {"T", {"T: "}},
        {"T Lobby East", {"T: Lobby East"}},
        {"T", {"T: Lobby East"}},
        {"B0001 " + page, {"B0001: " + page}},
        {"B0001 ABC", {"ERROR: 02"}},
        {"C00000040", {}},  // the checksum of page 0 (blank) and page 1
        {"C00000041", {"ERROR: 02"}},
        {"!B", {"!B: OK"}},
        {"!N1", {"!N: OK"}},
        {"!N", {"!N: OK"}},
        {"Z", {"ERROR: 01"}},
    };
    QByteArray image(32, char(0xFF));
    image += QByteArray::fromHex(page.toLatin1());
    const QString crc = QString("%1").arg(quint32(crc32(0, reinterpret_cast<const Bytef*>(image.constData()), 64)), 8,
                                          16, QLatin1Char('0')).toUpper();
    FixtureUnit unit;
    for (const Step& s : steps) {
        QStringList want = s.reply;
        if (s.request == "C00000040")
            want = {"C00000040: " + crc};
        EXPECT_EQ(unit.handle(s.request), want) << s.request.toStdString();
    }
    EXPECT_EQ(unit.name(), "Lobby East");
    EXPECT_EQ(unit.registerValue(0x50), "00C0ffee");
    EXPECT_EQ(unit.bootloads(), 1);
    EXPECT_EQ(unit.networkChanges(), 2);
    EXPECT_EQ(unit.requests().size(), qsizetype(std::size(steps)));

    unit.setEcho(true);
    EXPECT_EQ(unit.handle("G0002"), (QStringList {"G0002", "G0002: 0A123456"}));
}

TEST(FixtureUnitScript, RulesApplyToMatchingRequestsForTheirTurns)
{
    FixtureUnitScript script;
    script.silence("G0002", 2);
    script.reply("G", {"ERROR: 05"}, -1);
    script.split("T", 4, 10);
    EXPECT_EQ(script.planFor("G0002").kind, FixtureUnitScript::Plan::Silence);
    EXPECT_EQ(script.planFor("G0002").kind, FixtureUnitScript::Plan::Silence);
    for (int i = 0; i < 3; ++i) {
        const FixtureUnitScript::Plan p = script.planFor("G0002");
        EXPECT_EQ(p.kind, FixtureUnitScript::Plan::Answer);
        EXPECT_TRUE(p.replace);
        EXPECT_EQ(p.lines, QStringList {"ERROR: 05"});
    }
    EXPECT_EQ(script.planFor("T").pieceBytes, 4);
    EXPECT_EQ(script.planFor("T").pieceBytes, 0);
    script.disconnect("!N");
    EXPECT_EQ(script.planFor("!N1").kind, FixtureUnitScript::Plan::Disconnect);
    script.clear();
    EXPECT_FALSE(script.planFor("G0002").replace);
}
