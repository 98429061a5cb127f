#pragma once
// Runs the built Fieldwright program in a home folder of its own, and a
// virtual X display for it when a test wants real screen pixels.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <unistd.h>

#include "testhome.h"

namespace fwtest {

inline QString fieldwrightProgram()
{
    return QStringLiteral(FW_BINARY_DIR "/fieldwright/app/Fieldwright");
}

// A home folder with Documents and a settings file that starts the
// commissioning window without any first-start question.
struct ProgramHome
{
    ProgramHome()
    {
        root = QString::fromStdString(freshDir("home").string());
        QDir().mkpath(documents());
        QDir().mkpath(root + QStringLiteral("/config/Vantora Software"));
        QFile conf(settingsFile());
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[General]\nappMode=0\nfirstRun=4.0.9\neditor_name=Tester\nupdateUrl=https://127.0.0.1:9\n");
    }
    QString documents() const { return root + QStringLiteral("/Documents"); }
    QString logs() const { return documents() + QStringLiteral("/Fieldwright Logs"); }
    QString settingsFile() const { return root + QStringLiteral("/config/Vantora Software/Fieldwright.conf"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        return env;
    }

    QString root;
};

// An Xvfb server on a display number of its own choosing; stopped with the object.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setChildProcessModifier([fd = fds[0]] { ::close(fd); });
        m_server.start();
        ::close(fds[1]);
        char buf[32] = {};
        ssize_t got = 0;
        if (m_server.waitForStarted(5000)) {
            // Xvfb writes the display number and a line feed once it accepts clients.
            for (ssize_t n; got < ssize_t(sizeof buf - 1) && (n = ::read(fds[0], buf + got, 1)) > 0;) {
                got += n;
                if (buf[got - 1] == '\n')
                    break;
            }
        }
        ::close(fds[0]);
        const QString number = QString::fromLatin1(buf, int(got)).trimmed();
        if (!number.isEmpty())
            m_display = QLatin1Char(':') + number;
    }
    ~VirtualDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

}  // namespace fwtest
