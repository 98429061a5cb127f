// The window's view options: background picture, zoom, toolbar, view modes
// with their status-bar switches.

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "dataview.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapbackgroundimage.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

constexpr qint64 kLargeImageBytes = 11534336;

}  // namespace

void MainWindow::setupDocument()
{
    setupAutoSave();
    connect(m_hideBackgroundCheckbox, &QCheckBox::clicked, this, &MainWindow::slotHideBackgroundChanged);
    connect(m_visibilityCheckbox, &QCheckBox::clicked, this, &MainWindow::slotVisibilityChanged);
    connect(m_scene, &MapGraphicsScene::signalAddedBackgroundImage, this, &MainWindow::slotAddedBackgroundImage);
    // The scene starts as the stored switches say.
    m_scene->setSnapToGrid(ui->actionSnapToGrid->isChecked());
    m_scene->setShowGrid(ui->actionShowGrid->isChecked());
    m_scene->setShowSerialNumbers(ui->actionShowFixtureSerialNumbers->isChecked());
    m_scene->setShowNames(ui->actionShowFixtureNames->isChecked());
    connect(m_model, &RVModel::signalSensorAdded, this, &MainWindow::slotSensorAdded);
    checkViewButton(m_viewMode);
}

// ---- view modes ----

void MainWindow::checkViewButton(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    if (QAbstractButton* b = m_viewModeButtons[mode]) {
        const bool was = b->blockSignals(true);
        b->setChecked(true);
        b->blockSignals(was);
    }
}

void MainWindow::setViewMode(int mode)
{
    m_viewMode = mode;
    QSplitter* sp = ui->splitter;
    switch (mode) {
    case 0:
        sp->setOrientation(Qt::Vertical);
        sp->setSizes({20, 0});
        break;
    case 1:
        sp->setOrientation(Qt::Vertical);
        sp->setSizes({0, 20});
        break;
    case 2:
    case 3: {
        const bool restored = sp->restoreState(mode == 2 ? m_splitterState2 : m_splitterState1);
        sp->setOrientation(mode == 2 ? Qt::Vertical : Qt::Horizontal);
        // A layout not dragged yet leaves the panes as the last mode had them,
        // one of them shut: both then share the space evenly.
        const QList<int> sizes = sp->sizes();
        if (!restored || sizes.size() < 2 || sizes[0] == 0 || sizes[1] == 0)
            sp->setSizes({1, 1});
        break;
    }
    default: break;
    }
}

void MainWindow::on_actionViewMapOnly_triggered()
{
    checkViewButton(0);
    setViewMode(0);
}

void MainWindow::on_actionViewDataOnly_triggered()
{
    checkViewButton(1);
    setViewMode(1);
}

void MainWindow::on_actionViewTopAndBottom_triggered()
{
    checkViewButton(2);
    setViewMode(2);
}

void MainWindow::on_actionViewSideBySide_triggered()
{
    checkViewButton(3);
    setViewMode(3);
}

void MainWindow::buttonActionViewMapOnly_triggered() { ui->actionViewMapOnly->trigger(); }
void MainWindow::buttonActionViewDataOnly_triggered() { ui->actionViewDataOnly->trigger(); }
void MainWindow::buttonActionViewTopAndBottom_triggered() { ui->actionViewTopAndBottom->trigger(); }
void MainWindow::buttonActionViewSideBySide_triggered() { ui->actionViewSideBySide->trigger(); }

void MainWindow::slotHideBackgroundChanged(bool checked)
{
    if (QGraphicsPixmapItem* background = m_scene->backgroundItem()) {
        background->setVisible(!checked);
        background->update();
    }
}

void MainWindow::on_actionLegend_triggered()
{
    if (!m_legend)
        return;
    if (m_legend->isVisible())
        m_legend->hide();
    else
        m_legend->show();
}

// ---- zoom and toolbar ----

namespace {

// The view's zoom by factor, unless the new scale leaves 0.07 to 100 or lands on 1.
void scaleView(QGraphicsView* view, double factor)
{
    const double scale = view->transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (scale < 0.07 || scale > 100 || scale == 1.0)
        return;
    view->scale(factor, factor);
}

}  // namespace

void MainWindow::on_actionZoomIn_triggered()
{
    scaleView(ui->map_graphicsView, 1.2);
}

void MainWindow::on_actionZoomOut_triggered()
{
    scaleView(ui->map_graphicsView, 0.8);
}

void MainWindow::setToolbarVisible(bool visible)
{
    ui->toolBar->setVisible(visible);
    ui->actionToolbar->setText(visible ? tr("Hide Toolbar") : tr("Show Toolbar"));
}

void MainWindow::on_actionToolbar_triggered()
{
    setToolbarVisible(ui->toolBar->isHidden());
}

void MainWindow::setToolbarStyle(Qt::ToolButtonStyle style)
{
    const bool visible = !ui->toolBar->isHidden();
    ui->toolBar->hide();
    ui->toolBar->setToolButtonStyle(style);
    ui->toolBar->setVisible(visible);
}

void MainWindow::on_actionIconAndText_triggered() { setToolbarStyle(Qt::ToolButtonTextUnderIcon); }
void MainWindow::on_actionIconOnly_triggered() { setToolbarStyle(Qt::ToolButtonIconOnly); }
void MainWindow::on_actionTextOnly_triggered() { setToolbarStyle(Qt::ToolButtonTextOnly); }

void MainWindow::on_actionSnapToGrid_triggered()
{
    m_scene->setSnapToGrid(ui->actionSnapToGrid->isChecked());
}

void MainWindow::on_actionShowGrid_triggered()
{
    m_scene->setShowGrid(ui->actionShowGrid->isChecked());
}

// At most one kind of label: turning one on turns the other off.
void MainWindow::on_actionShowFixtureSerialNumbers_triggered()
{
    if (ui->actionShowFixtureSerialNumbers->isChecked()) {
        const QSignalBlocker block(ui->actionShowFixtureNames);
        ui->actionShowFixtureNames->setChecked(false);
        m_scene->setShowNames(false);
    }
    m_scene->setShowSerialNumbers(ui->actionShowFixtureSerialNumbers->isChecked());
}

void MainWindow::on_actionShowFixtureNames_triggered()
{
    if (ui->actionShowFixtureNames->isChecked()) {
        const QSignalBlocker block(ui->actionShowFixtureSerialNumbers);
        ui->actionShowFixtureSerialNumbers->setChecked(false);
        m_scene->setShowSerialNumbers(false);
    }
    m_scene->setShowNames(ui->actionShowFixtureNames->isChecked());
}

void MainWindow::slotVisibilityChanged(bool checked)
{
    m_scene->setSubtleSelected(checked);
}

// ---- the background picture ----

void MainWindow::slotAddedBackgroundImage()
{
    const bool has = m_scene->backgroundItem() != nullptr && !m_model->m_backgroundImages.isEmpty();
    for (QAction* a : {ui->actionSetBackgroundScale, ui->actionSetBackgroundTransparency,
                       ui->actionClearBackgroundImage, ui->actionExportBackgroundImage})
        a->setEnabled(has);
}

void MainWindow::on_actionAddBackgroundImage_triggered()
{
    FileRequest r;
    r.mode = FileRequest::Open;
    r.caption = tr("Select a Background Image");
    r.dir = m_imageDir + QStringLiteral("/dummy.txt");
    r.filter = tr("Images (*.jpg *.jpeg *.png)");
    m_modalDialogActive = true;
    const QString path = Prompts::instance().chooseFile(this, r);
    m_modalDialogActive = false;
    if (path.isEmpty())
        return;
    const qint64 size = QFileInfo(path).size();
    if (size >= kLargeImageBytes) {
        m_modalDialogActive = true;
        const auto answer = Prompts::warning(
            this, tr("Large Image"),
            tr("This image file is very large (%1 MB).\n\nUsing a very large background image will result in a very "
               "large map file.\n\nDo you want to use this image file?")
                .arg(size / 1048576),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        m_modalDialogActive = false;
        if (answer != QMessageBox::Yes)
            return;
    }
    QImageReader reader(path);
    const QSize imageSize = reader.size();
    bool loaded = imageSize.isValid() && m_model->createBackgroundImage(path, imageSize, QRectF());
    if (loaded) {
        m_scene->slotBackgroundImageLoaded(m_model->m_backgroundImages.last());
        loaded = m_scene->backgroundItem() != nullptr;
    }
    if (!loaded) {
        m_modalDialogActive = true;
        Prompts::warning(this, tr("Unable to Load Image"), tr("Fieldwright was unable to load the image:\n\n%1").arg(path));
        m_modalDialogActive = false;
        return;
    }
    setWindowModified(true);
    m_imageDir = QFileInfo(path).canonicalPath();
    slotAddedBackgroundImage();
}

void MainWindow::on_actionExportBackgroundImage_triggered()
{
    const QString proposal = m_mapDir + QStringLiteral("/Background Image") + QStringLiteral(".png");
    FileRequest r;
    r.mode = FileRequest::Save;
    r.dir = proposal;
    m_modalDialogActive = true;
    const QString path = Prompts::instance().chooseFile(this, r);
    m_modalDialogActive = false;
    if (path.isEmpty())
        return;
    QGraphicsPixmapItem* background = m_scene->backgroundItem();
    if (!background || !background->pixmap().save(path))
        Prompts::warning(this, tr("Error"), tr("An unknown error occurred while saving the background image."));
}
