#pragma once
// Scripted prompts with stand-ins for the fixture grid dialog and the two
// map-wide settings dialogs, answering with chosen values; and small helpers
// of the tests over them.

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QProcess>
#include <QTimer>

#include "dialogfactory.h"
#include "scriptedprompts.h"

class GridPrompts : public ScriptedPrompts
{
public:
    bool runAddFixtureGrid(QWidget*, RVModel*, FixtureGridChoice& choice) override
    {
        dialogs << QStringLiteral("AddFixtureGrid");
        choice = grid;
        return gridAccepted;
    }
    bool runEncryption(DialogHost& host, RVModel*, bool& enabled) override
    {
        dialogs << QStringLiteral("Encryption");
        modalWhileShown = host.isModalDialogActive();
        shownEnabled = enabled;
        enabled = encrypt;
        return encryptionAccepted;
    }
    bool runGeneratorMode(DialogHost& host, RVModel*, quint32& level, quint32& minutes) override
    {
        dialogs << QStringLiteral("GeneratorMode");
        modalWhileShown = host.isModalDialogActive();
        shownLevel = level;
        shownMinutes = minutes;
        level = generatorLevel;
        minutes = generatorMinutes;
        return generatorAccepted;
    }

    FixtureGridChoice grid;
    bool gridAccepted = true;
    bool encrypt = false;
    bool encryptionAccepted = true;
    bool shownEnabled = false;
    quint32 generatorLevel = 100;
    quint32 generatorMinutes = 90;
    bool generatorAccepted = true;
    quint32 shownLevel = 0;
    quint32 shownMinutes = 0;
    bool modalWhileShown = false;
};

namespace fwtest {

// xmllint's answer to an XPath expression over the file, trimmed.
inline QString xpath(const QString& file, const QString& expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    if (!p.waitForFinished(30000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Rejects every modal window that shows while it lives and counts them, so
// that a dialog that should not open cannot hang the test.
class ModalGuard
{
public:
    ModalGuard()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++m_seen;
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
        m_timer.start(5);
    }
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    int m_seen = 0;
};

}  // namespace fwtest
