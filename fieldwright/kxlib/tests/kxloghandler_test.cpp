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
