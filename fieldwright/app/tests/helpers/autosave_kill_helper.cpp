// Opens the map given in the main window and changes it again and again, so
// that a test can kill the process while the autosave copy is written.
// Usage: autosave_kill_helper MAP. Prints "writing N" before the N-th write.

#include <QApplication>
#include <QSettings>
#include <cstdio>

#include "appservices.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

// No one answers a box here: each is told on standard error and passes.
class StderrPrompts : public Prompts
{
public:
    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& request) override
    {
        std::fprintf(stderr, "prompt: %s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    }
    QString chooseFile(QWidget*, const FileRequest&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fieldwright"));
    if (argc < 2)
        return 2;
    g_kxlibDebugLevel = 0;
    KXServicesScope services(appServices());
    StderrPrompts prompts;
    Prompts::install(&prompts);
    QSettings().setValue(QStringLiteral("checkForAutosave"), false);
    MainWindow window;
    window.loadFile(QString::fromLocal8Bit(argv[1]), false);
    RVModel* model = RVModel::Instance();
    if (model->m_pmus.isEmpty())
        return 3;
    for (int n = 1;; ++n) {
        // Every write differs from the one before in the first fixture's name.
        model->m_pmus.first()->m_mapName = n % 2 ? QStringLiteral("Odd") : QStringLiteral("Even");
        std::printf("writing %d\n", n);
        std::fflush(stdout);
        window.slotMapChanged();
        QCoreApplication::processEvents();
        // The copy is written on a thread of its own: the first is on disk
        // before the test may kill, later ones are killed as they are written.
        if (n == 1)
            window.flushAutoSave();
    }
}
