#pragma once
// Runs the test that is running now once more, in a child process of the same
// test program with a changed environment: for what a process reads only as
// it starts (the system locale, the display platform).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace fwtest {

// Set in the child, so that the test knows to do its work there.
inline constexpr char kRerunVariable[] = "FW_TEST_RERUN";

inline bool inRerun()
{
    return !qEnvironmentVariableIsEmpty(kRerunVariable);
}

struct ChildRun
{
    int exitCode = -1;
    bool finished = false;
    QString output;  // standard output and error together
};

// The current test alone, in env, within ms; a child still running then is killed.
inline ChildRun rerunCurrentTest(QProcessEnvironment env, int ms = 120000)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    env.insert(QLatin1String(kRerunVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ChildRun r;
    r.finished = child.waitForStarted(10000) && child.waitForFinished(ms);
    if (!r.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    r.exitCode = child.exitCode();
    r.output = QString::fromLocal8Bit(child.readAll());
    return r;
}

// Outside the child: the current test once more with LC_ALL set to locale, expected to pass
// there (the system locale is read as the program starts).
inline void expectPassUnderLocale(const QString& locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    const ChildRun run = rerunCurrentTest(env);
    ASSERT_TRUE(run.finished) << qPrintable(run.output);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(QLatin1String("[  PASSED  ] 1 test"))) << qPrintable(run.output);
}

}  // namespace fwtest
