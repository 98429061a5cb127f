#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <vector>

#include "kxdebug.h"
#include "kxloghandler.h"
#include "testhome.h"

namespace {

QStringList g_earlier;
QString g_logPath;
std::atomic<int> g_earlierCalls{0};
qint64 g_sizeSeenByEarlier = -1;

// Stands in for the handler that was in place before; notes what the log file held then.
void earlierHandler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    ++g_earlierCalls;
    if (g_earlier.size() < 10) {
        g_earlier << msg;
        g_sizeSeenByEarlier = QFileInfo(g_logPath).size();
    }
}

void silentHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

class KXLogHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_earlier.clear();
        g_earlierCalls = 0;
        g_sizeSeenByEarlier = -1;
        g_logPath = QString::fromStdString((fwtest::freshDir("log") / "fieldwright.log").string());
        m_file.setFileName(g_logPath);
        m_outer = qInstallMessageHandler(earlierHandler);
    }
    void TearDown() override
    {
        KXLogHandler::uninstall();
        qInstallMessageHandler(m_outer);
    }
    QStringList logLines()
    {
        QFile f(g_logPath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        EXPECT_EQ(lines.takeLast(), QString());  // every line ends with a line feed
        return lines;
    }

    QFile m_file;
    QtMessageHandler m_outer = nullptr;
};

}  // namespace

TEST_F(KXLogHandlerTest, EarlierHandlerFirstThenOneFlushedLine)
{
    ASSERT_TRUE(m_file.open(QIODevice::WriteOnly | QIODevice::Text));
    ASSERT_TRUE(KXLogHandler::install(&m_file));
    EXPECT_FALSE(KXLogHandler::install(&m_file));

    qDebug("first");
    EXPECT_EQ(g_sizeSeenByEarlier, 0);  // the earlier handler ran before the write
    qWarning("second %d", 2);
    qInfo().noquote() << QString::fromUtf8("dritte Zeile \u00e4");
    qCritical("fourth");
    const int level = g_kxlibDebugLevel;
    g_kxlibDebugLevel = 700;
    KXDebug(1, "int main(int, char **)") << "fifth";
    g_kxlibDebugLevel = level;

    // Read while the file is still open: every line is already flushed.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second 2");
    EXPECT_EQ(lines[2], QString::fromUtf8("dritte Zeile \u00e4"));
    EXPECT_EQ(lines[3], "fourth");
    EXPECT_TRUE(lines[4].endsWith("int main(int, char **): \"fifth\" ")) << lines[4].toStdString();
    EXPECT_EQ(g_earlier.size(), 5);
    EXPECT_EQ(g_earlier[0], "first");

    KXLogHandler::uninstall();
    qDebug("after");
    EXPECT_EQ(logLines().size(), 5);
    EXPECT_EQ(g_earlier.last(), "after");
}

TEST_F(KXLogHandlerTest, FileNotOpenInstallsNothing)
{
    EXPECT_FALSE(KXLogHandler::install(nullptr));
    EXPECT_FALSE(KXLogHandler::install(&m_file));
    ASSERT_TRUE(m_file.open(QIODevice::ReadWrite | QIODevice::Text));
    m_file.close();
    ASSERT_TRUE(m_file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(KXLogHandler::install(&m_file));
    EXPECT_FALSE(KXLogHandler::isInstalled());
    qDebug("to the earlier handler only");
    EXPECT_EQ(g_earlier, QStringList{"to the earlier handler only"});
    EXPECT_EQ(QFileInfo(g_logPath).size(), 0);
}

TEST_F(KXLogHandlerTest, LinesFromManyThreadsStayWhole)
{
    qInstallMessageHandler(silentHandler);
    ASSERT_TRUE(m_file.open(QIODevice::WriteOnly | QIODevice::Text));
    ASSERT_TRUE(KXLogHandler::install(&m_file));
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                qDebug("thread %d line %d %s", t, i, "padding-padding-padding-padding-padding");
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        th->wait();
        delete th;
    }
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        ASSERT_EQ(parts.size(), 5) << line.toStdString();
        const int t = parts[1].toInt();
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(parts[3].toInt(), next[t]++);  // each thread's lines in order
    }
}

TEST_F(KXLogHandlerTest, FatalIsWrittenThenAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs in a fresh copy of this program with a test home of
    // its own: it learns the parent's log path from the environment.
    const char* const var = "KXLOGHANDLER_TEST_FATAL_LOG";
    if (!qEnvironmentVariableIsSet(var))
        qputenv(var, g_logPath.toUtf8());
    const QString path = qEnvironmentVariable(var);
    EXPECT_DEATH(
        {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Text) && KXLogHandler::install(&file))
                qFatal("the end");
        },
        "");
    qunsetenv(var);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the end\n");
}

// Past its bound the file ends with a line saying where the log goes on: in the
// next file, or nowhere when none can be made. A line longer than a file is cut.
TEST_F(KXLogHandlerTest, SizeBoundEndsTheFileWithANote)
{
    const auto fileText = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    for (const bool nextMade : {true, false}) {
        SCOPED_TRACE(nextMade);
        g_logPath = QString::fromStdString((fwtest::freshDir("log") / "fieldwright.log").string());
        m_file.setFileName(g_logPath);
        ASSERT_TRUE(m_file.open(QIODevice::WriteOnly | QIODevice::Text));
        int made = 0;
        ASSERT_TRUE(KXLogHandler::install(&m_file, 4096, [&]() -> QFile* {
            if (!nextMade)
                return nullptr;
            auto* f = new QFile(g_logPath + QLatin1Char('.') + QString::number(++made));
            EXPECT_TRUE(f->open(QIODevice::WriteOnly | QIODevice::Text));
            return f;
        }));
        const QByteArray a(99, 'a');  // 100 bytes with its line feed
        for (int i = 0; i < 60; ++i)
            qDebug("%s", a.constData());
        qDebug("%s", QByteArray(10000, 'b').constData());
        KXLogHandler::uninstall();
        m_file.close();
        // 35 lines fill 3500 bytes; the 36th would pass the 512 bytes a note keeps free.
        const QByteArray first = fileText(g_logPath);
        EXPECT_LE(first.size(), 4096);
        EXPECT_TRUE(first.startsWith((a + '\n').repeated(35)));
        const QByteArray note = first.mid(3500);
        if (!nextMade) {
            EXPECT_EQ(note, "Log file reached its bound of 4096 bytes; no next log file, the log ends here\n");
            EXPECT_FALSE(QFileInfo::exists(g_logPath + QStringLiteral(".1")));
            continue;
        }
        EXPECT_EQ(note, "Log file reached its bound of 4096 bytes; the log goes on in fieldwright.log.1\n");
        EXPECT_EQ(fileText(g_logPath + QStringLiteral(".1")),
                  (a + '\n').repeated(25) + "Log file reached its bound of 4096 bytes; the log goes on in fieldwright.log.2\n");
        EXPECT_EQ(fileText(g_logPath + QStringLiteral(".2")), QByteArray(3583, 'b') + '\n');
    }
}
