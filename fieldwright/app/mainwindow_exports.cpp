// Exports of the open map: the text report, the database file and the
// picture of the whole floor plan.

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include "mainwindow.h"
#include "mapgraphicsscene.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

// Cuts text back to before its last "/".
void cutAtLastSlash(QString& text)
{
    // The last slash decides: "/maps/a.csv" has it at position 5 and becomes "/maps". Text with no
    // slash, or with its one slash at position 0, comes out empty.
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    text = slash >= 0 ? text.left(slash) : QString();
}

}  // namespace

// Runs the export and reduces the model's status to one answer. DataDropped counts as done: the
// user is warned, but the result is true, so a caller cannot tell it from Success.
bool MainWindow::exportFile(const QString& path, bool forDatabase)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RVSaveStatus status = forDatabase ? m_model->exportModelForDatabase(path) : m_model->exportModel(path);
    // Restored before the switch so that the warnings do not open under the wait cursor. Override
    // cursors stack, so the set above needs exactly this one restore.
    QApplication::restoreOverrideCursor();
    switch (status) {
    case RVSaveStatus::Success: return true;
    case RVSaveStatus::CannotOpen:
        Prompts::warning(this, tr("Application"), tr("Cannot write file %1").arg(path));
        return false;
    case RVSaveStatus::DataDropped:
        Prompts::warning(this, tr("Application"), tr("Export threw away some map data"));
        return true;
    // Any other status fails without a message to the user.
    default: return false;
    }
}

// Asks until a file is settled or the chooser is cancelled. m_mapDir serves as the remembered
// folder and, for the length of the chooser, as the proposed path.
bool MainWindow::on_actionExport_triggered()
{
    for (;;) {
        m_mapDir += QStringLiteral("/Exported Map Data") + QStringLiteral(".csv");
        FileRequest r;
        r.mode = FileRequest::Save;
        r.caption = tr("Export Map Data");
        r.dir = m_mapDir;
        m_modalDialogActive = true;
        QString path = Prompts::instance().chooseFile(this, r);
        m_modalDialogActive = false;
        // Takes the proposed name off again before any way out of this pass; otherwise a second
        // pass would append the name to a path that already ends in it.
        cutAtLastSlash(m_mapDir);
        if (path.isEmpty())
            return false;
        // A completed name is a different file from the one chosen: "hall" becomes "hall.csv", so
        // an existing file of that name needs its own question. A refusal returns to the chooser.
        if (!path.endsWith(QStringLiteral(".csv"))) {
            path += QStringLiteral(".csv");
            QFileInfo info(path);
            if (info.exists() && !replaceFileQuestion(this, info))
                continue;
        }
        return exportFile(path, false);
    }
}

// Takes the same steps as on_actionExport_triggered and shares m_mapDir with it; the flag handed
// to exportFile is what selects the database form.
bool MainWindow::on_actionExportForDatabase_triggered()
{
    for (;;) {
        m_mapDir += QStringLiteral("/Exported Map Data") + QStringLiteral(".csv");
        FileRequest r;
        r.mode = FileRequest::Save;
        r.caption = tr("Export Map Data");
        r.dir = m_mapDir;
        m_modalDialogActive = true;
        QString path = Prompts::instance().chooseFile(this, r);
        m_modalDialogActive = false;
        cutAtLastSlash(m_mapDir);
        if (path.isEmpty())
            return false;
        if (!path.endsWith(QStringLiteral(".csv"))) {
            path += QStringLiteral(".csv");
            QFileInfo info(path);
            if (info.exists() && !replaceFileQuestion(this, info))
                continue;
        }
        return exportFile(path, true);
    }
}

void MainWindow::on_actionSaveMapImage_triggered()
{
    const QString folderBefore = m_mapDir;
    QString path;
    for (;;) {
        // The proposal follows the open map, not m_mapDir: "/maps/hall.xyz" gives "/maps/hall
        // image.png", and an unsaved map gives "Untitled image.png".
        QString proposal = m_currentMapPath.isEmpty() ? QStringLiteral("Untitled") : m_currentMapPath;
        const qsizetype dot = proposal.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            proposal.truncate(dot);
        proposal += QStringLiteral(" image") + QStringLiteral(".png");
        m_mapDir = proposal;
        FileRequest r;
        r.mode = FileRequest::Save;
        r.caption = tr("Save Map Image");
        r.dir = proposal;
        m_modalDialogActive = true;
        path = Prompts::instance().chooseFile(this, r);
        m_modalDialogActive = false;
        cutAtLastSlash(m_mapDir);
        // An untitled proposal names no folder: the folder stays as it was.
        if (m_mapDir.isEmpty())
            m_mapDir = folderBefore;
        if (path.isEmpty())
            return;
        if (path.endsWith(QStringLiteral(".png")))
            break;
        path += QStringLiteral(".png");
        QFileInfo info(path);
        if (!info.exists() || replaceFileQuestion(this, info))
            break;
    }

    // The image size is taken from the scene rectangle, so that is refreshed first. At two pixels
    // per unit, 500.3 by 300 gives 1000 by 600.
    m_scene->adjustSceneRectToFixturesAndBackgroundSize();
    const QRectF rect = m_scene->sceneRect();
    QImage image(int(2 * rect.width()), int(2 * rect.height()), QImage::Format_ARGB32);
    // Not cleared: the scene paints its own white floor (and grid) first.
    QList<QGraphicsItem*> hidden;
    for (QGraphicsItem* item : m_scene->items()) {
        // Items that are already invisible are not noted, so the loop after rendering cannot
        // reveal them.
        if (item->type() == QGraphicsItem::UserType + 6 && item->isVisible()) {
            item->hide();
            hidden << item;
        }
    }
    {
        // The block ends the painter before the image it draws on is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        m_scene->render(&painter, QRectF(image.rect()), rect, Qt::KeepAspectRatio);
    }
    for (QGraphicsItem* item : std::as_const(hidden))
        item->show();
    // An empty scene rectangle gives a null image, which cannot be saved, so that case ends in
    // this warning too.
    if (!image.save(path))
        Prompts::warning(nullptr, tr("Error"), tr("An error occurred while saving the map image."));
}
