/*
 * Checks the text that debug streams hand to Qt's message handler, along with the escaping, hex
 * and result-text helpers. The fixture puts a capturing handler in place and sets the global
 * level, tag and time stamp switches, so a test streams items and then reads the finished lines
 * from one shared list. A line arrives only when the last stream object sharing it is destroyed,
 * which is why most streams here are temporaries that end with their statement.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QtGlobal>

#include "kxdebug.h"

namespace {

QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_lines << msg;
}

// The debug settings are process-wide, so they are set before each test and the handler and level
// found beforehand are put back afterwards. The tag list starts empty, and in that state even the
// tag restriction lets tagged and untagged messages through.
class KXDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lines.clear();
        m_prev = qInstallMessageHandler(capture);
        m_level = g_kxlibDebugLevel;
        // The threshold is inclusive: a message at 700 is written and one at 701 is dropped.
        g_kxlibDebugLevel = 700;
        g_kxlibDebugUseTimeStamp = false;
        g_kxlibDebugTags.clear();
        g_kxlibDebugRestrictByTags = true;
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_prev);
        g_kxlibDebugLevel = m_level;
        g_kxlibDebugUseTimeStamp = true;
        g_kxlibDebugTags.clear();
    }
    QtMessageHandler m_prev = nullptr;
    int m_level = 0;
};

}  // namespace

TEST_F(KXDebugTest, LevelDecidesWhatIsWritten)
{
    KXDebug(700, "f") << 1;
    KXDebug(701, "f") << 2;
    KXDebug(700, "f", "tag") << 3;
    KXDebug(701, "f", "tag") << 4;
    int x = 0;
    KXDebug(700, &x, "f") << 5;
    KXDebug(701, &x, "f") << 6;
    ASSERT_EQ(g_lines.size(), 3);
    EXPECT_EQ(g_lines[0], "f: 1 ");
    EXPECT_EQ(g_lines[1], "f #tag: 3 ");
    // The object's address comes first, in decimal.
    EXPECT_EQ(g_lines[2], QString::number(reinterpret_cast<quintptr>(&x)) + ": f: 5 ");
}

TEST_F(KXDebugTest, ItemForms)
{
    KXDebug(1, "f");
    KXDebug(1, "f") << "c" << QString("q") << QByteArray("b") << 'x' << 42 << 7u << true << 1.5 << 1234567.0
                    << 0.00001;
    KXDebug(1, "f") << QUuid("{12345678-1234-1234-1234-123456789abc}") << static_cast<const void*>(nullptr);
    ASSERT_EQ(g_lines.size(), 3);
    EXPECT_EQ(g_lines[0], "f: ");
    EXPECT_EQ(g_lines[1], "f: \"c\" \"q\" \"b\" x 42 7 true 1.5 1.23457e+06 1e-05 ");
    EXPECT_EQ(g_lines[2], "f: {12345678-1234-1234-1234-123456789abc} 0x0 ");
}

TEST_F(KXDebugTest, ListsAreWrittenOnceWithQuotedSeparators)
{
    KXDebug(1, "f") << QList<int>{1, 2, 3};
    KXDebug(1, "f") << QList<int>{};
    KXDebug(1, "f") << QStringList{"a", "b"} << 9;
    ASSERT_EQ(g_lines.size(), 3);
    // The separator is itself streamed as a quoted string, so 1, 2, 3 reads 1", "2", "3 between
    // the brackets. Only the closing bracket is followed by a space.
    EXPECT_EQ(g_lines[0], "f: (1\", \"2\", \"3) ");
    EXPECT_EQ(g_lines[1], "f: () ");
    EXPECT_EQ(g_lines[2], "f: (\"a\"\", \"\"b\") 9 ");
}

TEST_F(KXDebugTest, TagRestriction)
{
    g_kxlibDebugTags = {"keep"};
    KXDebug(1, "f") << 1;
    KXDebug(1, "f", "keep") << 2;
    KXDebug("f", "drop") << 3;
    g_kxlibDebugTags = {"keep", ""};
    KXDebug(1, "f") << 4;
    ASSERT_EQ(g_lines.size(), 2);
    EXPECT_EQ(g_lines[0], "f #keep: 2 ");
    EXPECT_EQ(g_lines[1], "f: 4 ");
}

TEST_F(KXDebugTest, TimeStampPrefix)
{
    g_kxlibDebugUseTimeStamp = true;
    KXDebug(1, "f");
    ASSERT_EQ(g_lines.size(), 1);
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (AM|PM) f: $").match(g_lines[0]).hasMatch())
        << g_lines[0].toStdString();
}

TEST(KXDebugStatic, EscapeAndHex)
{
    EXPECT_EQ(KXDebug::EscapeString(""), "");
    // A tab stays in place and gains its code after it, whereas carriage return and line feed are
    // replaced by a backslash and a letter. Characters 127 and 160 pass unchanged.
    EXPECT_EQ(KXDebug::EscapeString("a\tb"), QString("a\t[U+0009]b"));
    EXPECT_EQ(KXDebug::EscapeString("x\r\n"), "x\\r\\n");
    EXPECT_EQ(KXDebug::EscapeString(QString(QChar(127)) + QChar(160)), QString(QChar(127)) + QChar(160));
    EXPECT_EQ(KXDebug::EscapeString(QString(QChar(0x263A))), QString(QChar(0x263A)) + "[U+263a]");
    // The explicit length keeps the trailing zero byte, which would otherwise end the string.
    EXPECT_EQ(KXDebug::HexString(QByteArray("\x0a\xff\x00", 3)), "0A FF 00");
    EXPECT_EQ(KXDebug::HexString(QByteArray()), "");
}

TEST(KXResultTest, Texts)
{
    const std::pair<int, const char*> table[] = {
        {0, "timeout"}, {1, "unexpected"}, {2, "success"}, {3, "failure"}, {4, "USB disconnected"},
        {5, "error from PMU"}, {6, "network disconnected"}, {7, "no address for sn"},
        {8, "bifurcated network detected"}, {9, "illegal serial number"}, {10, "lightbar failure"},
        {11, "THIS IS A BUG"}, {-1, "THIS IS A BUG"},
    };
    // Codes outside 0 to 10 share one text, tried here on both sides with -1 and 11.
    for (const auto& [code, text] : table)
        EXPECT_EQ(QString(KXResult(code)), QString(text)) << code;
    EXPECT_TRUE(KXResult(KXResult::Success).isSuccess());
    EXPECT_EQ(KXResult(KXResult::Timeout), KXResult(0));
}

TEST_F(KXDebugTest, CopiesShareOneMessage)
{
    {
        KXDebug a(1, "f");
        a << 1;
        KXDebug b(a);
        b << 2;
        KXDebug c(5000, "g");
        // Assignment makes c leave its own suppressed message and join the one a and b share, so
        // the 3 lands in that line although c was created at level 5000.
        c = b;
        c << 3;
        EXPECT_TRUE(g_lines.isEmpty());
    }
    KXDebug(1, "f") << QList<int>{4} << 5;
    KXDebug(701, "f") << QList<int>{6};
    {
        KXDebug low(701, "f");
        KXDebug copy(low);
        // A copy of a suppressed stream stays suppressed.
        EXPECT_FALSE(copy.isCollecting());
    }
    ASSERT_EQ(g_lines.size(), 2);
    EXPECT_EQ(g_lines[0], "f: 1 2 3 ");
    EXPECT_EQ(g_lines[1], "f: (4) 5 ");
}
