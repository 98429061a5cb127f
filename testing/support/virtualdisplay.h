#pragma once
// An Xvfb server for tests that want real screen pixels: started on a display
// number of its own choosing, stopped with the object.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <unistd.h>

namespace fwtest {

// env for a Qt program that shows its windows on the X display.
inline QProcessEnvironment xClientEnvironment(QProcessEnvironment env, const QString& display)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    // libxkbcommon-x11 hands strndup a buffer that is not terminated, which
    // strict string checks report; the bound strndup is given is kept.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    if (!asan.isEmpty())
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    return env;
}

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
