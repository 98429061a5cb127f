// The map document of the main window: title, open, merge, save, save as,
// the autosave copy and the recent maps.

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QUndoStack>

#include <utility>

#include "addfixtureshandle.h"
#include "autosavewriter.h"
#include "dataview.h"
#include "dialogfactory.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapeditor.h"
#include "mapgraphicsscene.h"
#include "prompts.h"
#include "rvmodel.h"
#include "statuslinelabel.h"

namespace {

const QString kAutosaveEnd = QStringLiteral("~.mapautosave");

// A write that failed: the box's text as it always reads, the file system's
// cause (no space, read-only, permission) below it.
void warnNotWritten(QWidget* parent, const QString& title, const QString& text, const QString& cause)
{
    PromptRequest r;
    r.title = title;
    r.text = text;
    r.informativeText = cause;
    Prompts::instance().ask(parent, r);
}

}  // namespace

void MainWindow::setCurrentFile(const QString& path)
{
    m_currentMapPath = path;
    QString shown;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        shown = info.fileName();
        m_mapDir = info.canonicalPath();
    } else {
        shown = tr("New Map");
    }
    setWindowTitle(tr("Fieldwright (%1[*])").arg(shown));
    setWindowModified(false);
    // The autosave line was about the map that went or is now saved.
    if (m_autoSaveWriter) {
        m_autoSaveFailing->hide();
        m_autoSaveWriter->forgetFailures();
    }
}

void MainWindow::removeTrailingTwiddles(QString& path)
{
    if (!path.endsWith(kAutosaveEnd))
        return;
    path.chop(kAutosaveEnd.size());
    while (path.endsWith(QLatin1Char('~')))
        path.chop(1);
    path += QStringLiteral(".map");
}

void MainWindow::deleteAutoSaveFile(QString path)
{
    // A copy still being written would come back after the delete.
    waitForAutoSaveCopies();
    const QString name = generateAutoSaveFileName(path);
    if (QFileInfo::exists(name))
        QFile::remove(name);
}

void MainWindow::autoSave()
{
    // A read adds many records: the mark is set once.
    if (!m_loading || !isWindowModified())
        setWindowModified(true);
    if (m_loading)
        return;
    // Many changes in one turn of the event loop are written once, at its end.
    if (m_autoSavePending)
        return;
    m_autoSavePending = true;
    QMetaObject::invokeMethod(this, &MainWindow::writeAutoSave, Qt::QueuedConnection);
}

void MainWindow::setupAutoSave()
{
    m_autoSaveWriter = new AutoSaveWriter(this);
    m_autoSaveFailing = new StatusLineLabel(this);
    m_autoSaveFailing->setObjectName(QStringLiteral("autoSaveFailing_label"));
    m_autoSaveFailing->setStyleSheet(QStringLiteral("color: red"));
    m_autoSaveFailing->hide();
    statusBar()->insertPermanentWidget(0, m_autoSaveFailing);
    connect(m_autoSaveWriter, &AutoSaveWriter::writeFailed, this, [this](const QString& name, const QString& cause) {
        // Shown before the box and kept after it, until a copy is written or
        // the map is saved or closed; a copy of a map closed since is only boxed.
        if (name == generateAutoSaveFileName(m_currentMapPath)) {
            const QString text =
                cause.isEmpty() ? tr("Autosave is failing") : tr("Autosave is failing: %1").arg(cause);
            m_autoSaveFailing->setText(text);
            m_autoSaveFailing->setToolTip(text.contains(name) ? text : text + QLatin1Char('\n') + name);
            m_autoSaveFailing->show();
        }
        warnNotWritten(this, tr("Error"), tr("Cannot write Auto-Save file \"%1\".").arg(name), cause);
    });
    connect(m_autoSaveWriter, &AutoSaveWriter::writtenAgain, m_autoSaveFailing, &QWidget::hide);
}

void MainWindow::flushAutoSave()
{
    if (m_autoSavePending)
        writeAutoSave();
    waitForAutoSaveCopies();
}

void MainWindow::waitForAutoSaveCopies()
{
    m_autoSaveWriter->finish();
}

void MainWindow::finishHandedOffWork()
{
    bool said = false;
    ++m_workerWaits;
    const bool ended = KXWorker::finishHandedOff([this, &said](int alive) {
        statusBar()->showMessage(
            tr("Finishing the device work of %n closed dialog(s)...", nullptr, alive));
        said = true;
    });
    --m_workerWaits;
    if (!ended) {
        const QString text = tr("%n closed dialog(s) did not finish their device work in time; going on without them",
                                nullptr, KXWorker::handedOffAlive());
        statusBar()->showMessage(text);
        // Kept until they have ended, unless another message took its place.
        KXWorker::whenHandedOffEnded(this, [this, text] {
            if (statusBar()->currentMessage() == text)
                statusBar()->clearMessage();
        });
    } else if (said) {
        statusBar()->clearMessage();
    }
    // Taken inside the wait, the close would ask its question in the middle of this road.
    if (m_workerWaits == 0 && std::exchange(m_closeAfterWait, false))
        closeWhenIdle();
}

void MainWindow::writeAutoSave()
{
    if (!m_autoSavePending)
        return;
    m_autoSavePending = false;
    // A bulk change writes the copy itself when it ends; a map saved or
    // reset since the request has nothing left to recover.
    if (m_loading || !isWindowModified())
        return;
    // The map's contents are taken now; their text and the disk are the writer's.
    ++m_autoSaveWrites;
    RVSaveStatus status = RVSaveStatus::Success;
    m_autoSaveWriter->write(generateAutoSaveFileName(m_currentMapPath), m_model->mapFileBytesLater(status),
                            m_model->m_siteConfigurationSet);
}

void MainWindow::on_actionOpen_triggered()
{
    if (!saveIfNecessary(false, false, false, false))
        return;
    FileRequest r;
    r.mode = FileRequest::Open;
    r.dir = m_mapDir + QStringLiteral("/dummy.txt");
    m_modalDialogActive = true;
    QString path = Prompts::instance().chooseFile(this, r);
    m_modalDialogActive = false;
    removeTrailingTwiddles(path);
    if (path.isEmpty())
        return;
    // The chooser's area painted before the load, with no turn of the events.
    repaint();
    m_nonANetwork = false;
    resetWindow();
    loadFile(path, false);
}

void MainWindow::on_actionMerge_triggered()
{
    if (!saveIfNecessary(true, false, false, false))
        return;
    FileRequest r;
    r.mode = FileRequest::Open;
    r.caption = tr("Merge");
    r.dir = m_mapDir + QStringLiteral("/dummy.txt");
    r.filter = tr("Map Files (*.map);;All Files (*.* *)");
    m_modalDialogActive = true;
    QString path = Prompts::instance().chooseFile(this, r);
    m_modalDialogActive = false;
    removeTrailingTwiddles(path);
    if (path.isEmpty())
        return;
    if (path == m_currentMapPath) {
        Prompts::warning(this, tr("Same File"),
                         tr("You cannot merge a map with itself.  Please pick another map file to merge."));
        return;
    }
    repaint();
    KXDebug(100, "void MainWindow::on_actionMerge_triggered()") << "========== UI: Merge ==========";
    loadFile(path, true);
    autoSave();
}

// Compare Map: the comparison dialog over the chosen file; autosave requests
// while it runs only mark the window modified.
void MainWindow::on_actionCompareMap_triggered()
{
    FileRequest r;
    r.mode = FileRequest::Open;
    r.caption = tr("Select Map");
    r.dir = m_mapDir + QStringLiteral("/dummy.txt");
    m_modalDialogActive = true;
    QString path = Prompts::instance().chooseFile(this, r);
    m_modalDialogActive = false;
    removeTrailingTwiddles(path);
    if (path.isEmpty())
        return;
    setBulkChange(true);
    DialogFactory::instance().runCompareMap(this, path, m_model, *this, m_scene);
    setBulkChange(false);
}

// Connect to Ruvela: a download replaces the map, so it may be saved first;
// autosave requests while the dialog runs only mark the window modified.
void MainWindow::on_actionConnectToRuvela_triggered()
{
    if (!saveIfNecessary(false, false, true, false))
        return;
    setBulkChange(true);
    DialogFactory::instance().runRuvela(this, m_model, m_currentMapPath);
    setBulkChange(false);
}

// Connect to Vantora: records the dialog adds reach the window through the map's
// signals; an applied comparison through slotMapChanged.
void MainWindow::on_actionConnectToVantora_triggered()
{
    DialogFactory::instance().runVantora(this, m_model, *this);
}

bool MainWindow::on_actionSave_triggered()
{
    KXDebug(100, "bool MainWindow::on_actionSave_triggered()") << "========== UI: Save ==========";
    if (!m_currentMapPath.isEmpty())
        return saveFile(m_currentMapPath);
    return on_actionSaveAs_triggered();
}

bool MainWindow::on_actionSaveAs_triggered()
{
    KXDebug(100, "bool MainWindow::on_actionSaveAs_triggered()") << "========== UI: Save As ==========";
    const QString proposal = m_currentMapPath.isEmpty() ? QStringLiteral("/Untitled") : m_currentMapPath;
    QString path;
    for (;;) {
        m_mapDir = proposal;
        FileRequest r;
        r.mode = FileRequest::Save;
        r.dir = proposal;
        m_modalDialogActive = true;
        path = Prompts::instance().chooseFile(this, r);
        m_modalDialogActive = false;
        const qsizetype slash = m_mapDir.lastIndexOf(QLatin1Char('/'));
        m_mapDir = slash > 0 ? m_mapDir.left(slash) : QString();
        removeTrailingTwiddles(path);
        if (path.isEmpty())
            return false;
        if (path.endsWith(QStringLiteral(".map")))
            break;
        path += QStringLiteral(".map");
        QFileInfo info(path);
        if (!info.exists() || replaceFileQuestion(this, info))
            break;
    }
    // The old recovery copy goes only once the map is safely under its new name.
    const QString old = m_currentMapPath;
    const bool saved = saveFile(path);
    if (saved && m_currentMapPath == path && old != path)
        deleteAutoSaveFile(old);
    return saved;
}

bool MainWindow::saveFile(const QString& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QSettings s;
    MapEditor editor(s.value(QStringLiteral("editor_name"), MapEditor::s_default).toString(),
                     s.value(QStringLiteral("editor_email"), MapEditor::s_default).toString(),
                     s.value(QStringLiteral("editor_phone"), MapEditor::s_default).toString());
    m_model->setMapEditor(editor);
    const RVSaveStatus status = m_model->save(path);
    QApplication::restoreOverrideCursor();
    addRecentItem(path);
    switch (status) {
    case RVSaveStatus::Success:
        m_autoSavePending = false;
        deleteAutoSaveFile(path);
        setCurrentFile(path);
        return true;
    case RVSaveStatus::CannotOpen:
        warnNotWritten(this, tr("Application"), tr("Cannot write file %1").arg(path), m_model->lastSaveError());
        return false;
    case RVSaveStatus::DataDropped:
        Prompts::warning(this, tr("Application"), tr("Export threw away some map data"));
        return true;
    default: return false;
    }
}

void MainWindow::addRecentItem(const QString& path)
{
    m_recentMaps.removeAll(path);
    m_recentMaps.prepend(path);
    if (m_recentMaps.size() >= 16)
        m_recentMaps.removeLast();
    buildRecentMapsMenu();
}

void MainWindow::slotRVMapDownloaded()
{
    preserveCurrentMapStatus();
    setCurrentFile(QString());
    m_model->purge();
    updateFixtureCounts();
    // The dialog reads the map in after this slot and stays open, its bulk change set: the
    // count line follows the map read at the next turn of its loop, not at its close.
    QMetaObject::invokeMethod(this, &MainWindow::showFixtureCounts, Qt::QueuedConnection);
    updateLockIconVisibility();
    for (int tab : {4, 5, 6, 7})
        dataView()->setTabHidden(tab, true);
    m_crosshairStart = QPointF(16, 16);
    m_crosshair = m_crosshairStart;
    dataView()->clearAllFilters();
    if (m_addFixtures)
        m_addFixtures->reset();
    setWindowModified(false);
    m_undoStack->clear();
    m_scene->setSceneRect(QRectF(0, 0, 16384, 12288));
    ui->actionNew->setEnabled(true);
    ui->actionOpen->setEnabled(true);
    ui->actionSave->setEnabled(true);
    ui->actionSaveAs->setEnabled(true);
    ui->actionClearBackgroundImage->setEnabled(false);
    ui->actionExportBackgroundImage->setEnabled(false);
    ui->actionDelete->setEnabled(false);
}
