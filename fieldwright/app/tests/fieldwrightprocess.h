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
#include "virtualdisplay.h"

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

}  // namespace fwtest
