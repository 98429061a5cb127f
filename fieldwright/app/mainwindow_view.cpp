// The window's view options: background picture, zoom, toolbar, view modes
// with their status-bar switches, and the input patterns shared by dialogs.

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
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "dataview.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapbackgroundimage.h"
#include "mapgraphicsscene.h"
#include "mapitem.h"
#include "prompts.h"
#include "rvmodel.h"

const QRegularExpression versionStrRE(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
const QRegularExpression nameRegex(QStringLiteral("[!-~]([ -~]{0,30}[!-~])?"));
QRegularExpressionValidator* const nameValidator = new QRegularExpressionValidator(nameRegex);

void setColor(QWidget* widget, Qt::GlobalColor color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Active, QPalette::WindowText, QBrush(color, Qt::SolidPattern));
    widget->setPalette(palette);
}

namespace {

constexpr qint64 kLargeImageBytes = 11534336;

struct ActionSpec
{
    const char* name;
    const char* text;
    const char* tip;
    bool checkable;
};

}  // namespace

void MainWindow::setupDocument()
{
    // Actions of the document that the form may not hold: made here and
    // connected by hand; those the form holds are connected by name already.
    const ActionSpec specs[] = {
        {"actionMerge", "Merge...", "Merge file with active Map", false},
        {"actionClearMenu", "Clear Menu", nullptr, false},
        {"actionExport", "Export Map Data...", "Export Map Data", false},
        {"actionExportForDatabase", "Export Map Data for Database...", nullptr, false},
        {"actionSaveMapImage", "Save Map Image...", "Save an image file of the entire map", false},
        {"actionAddBackgroundImage", "Load Background Image...", nullptr, false},
        {"actionToolbar", "Hide Toolbar", nullptr, false},
    };
    QList<QAction*> made;
    for (const ActionSpec& spec : specs) {
        if (findAction(spec.name))
            continue;
        auto* a = new QAction(tr(spec.text), this);
        a->setObjectName(QLatin1String(spec.name));
        if (spec.tip)
            a->setToolTip(tr(spec.tip));
        a->setCheckable(spec.checkable);
        made << a;
    }
    for (QAction* a : std::as_const(made)) {
        const QByteArray slot = "on_" + a->objectName().toLatin1() + "_triggered()";
        const int index = metaObject()->indexOfMethod(slot.constData());
        if (index >= 0)
            connect(a, &QAction::triggered, this, [this, index] { metaObject()->method(index).invoke(this); });
        const QString name = a->objectName();
        if (name == QLatin1String("actionMerge")) {
            ui->menuFile->insertAction(ui->actionSave, a);
        } else if (name == QLatin1String("actionExport") || name == QLatin1String("actionExportForDatabase")
                   || name == QLatin1String("actionSaveMapImage")) {
            ui->menuFile->insertAction(ui->actionQuit, a);
        } else if (name == QLatin1String("actionAddBackgroundImage")) {
            ui->menuMap->insertAction(ui->actionSetBackgroundScale, a);
        } else if (name == QLatin1String("actionToolbar")) {
            ui->menuView->addAction(a);
        }
    }
    if (!findChild<QMenu*>(QStringLiteral("menuOpenRecent"))) {
        auto* recent = new QMenu(tr("Open Recent"), this);
        recent->setObjectName(QStringLiteral("menuOpenRecent"));
        ui->menuFile->insertMenu(ui->actionSave, recent);
    }
    if (QAction* save = findAction("actionSave"))
        save->setToolTip(tr("Save file"));
    if (QAction* saveAs = findAction("actionSaveAs"))
        saveAs->setToolTip(tr("Save file, specifying file name"));
    if (QAction* open = findAction("actionOpen"))
        open->setToolTip(tr("Open file"));
    buildRecentMapsMenu();

    // The view-mode buttons and the two switches of the status bar.
    static const char* const buttons[] = {"ToolMapOnly", "ToolTableOnly", "ToolTopAndBottom", "ToolLeftAndRight"};
    m_viewButtons = new QButtonGroup(this);
    m_viewButtons->setExclusive(true);
    for (int mode = 0; mode < 4; ++mode) {
        auto* b = findChild<QAbstractButton*>(QLatin1String(buttons[mode]));
        if (!b) {
            auto* p = new QPushButton(this);
            p->setObjectName(QLatin1String(buttons[mode]));
            p->setFlat(true);
            p->setCheckable(true);
            p->setFixedSize(20, 20);
            statusBar()->addPermanentWidget(p);
            b = p;
        }
        m_viewButtons->addButton(b, mode);
    }
    connect(m_viewButtons->button(0), &QAbstractButton::pressed, this, &MainWindow::buttonActionViewMapOnly_triggered);
    connect(m_viewButtons->button(1), &QAbstractButton::pressed, this, &MainWindow::buttonActionViewDataOnly_triggered);
    connect(m_viewButtons->button(2), &QAbstractButton::pressed, this,
            &MainWindow::buttonActionViewTopAndBottom_triggered);
    connect(m_viewButtons->button(3), &QAbstractButton::pressed, this,
            &MainWindow::buttonActionViewSideBySide_triggered);
    checkViewButton(m_viewMode);

    m_hideBackgroundCheckbox = findChild<QCheckBox*>(QStringLiteral("HideBackgroundCheckbox"));
    if (!m_hideBackgroundCheckbox) {
        m_hideBackgroundCheckbox = new QCheckBox(tr("Hide Background"), this);
        m_hideBackgroundCheckbox->setObjectName(QStringLiteral("HideBackgroundCheckbox"));
        m_hideBackgroundCheckbox->setFixedSize(150, 20);
        statusBar()->addPermanentWidget(m_hideBackgroundCheckbox);
    }
    connect(m_hideBackgroundCheckbox, &QCheckBox::clicked, this, &MainWindow::slotHideBackgroundChanged);

    connect(m_model, &RVModel::signalSensorAdded, this, &MainWindow::slotSensorAdded);
}

// ---- view modes ----

void MainWindow::checkViewButton(int mode)
{
    if (!m_viewButtons)
        return;
    if (QAbstractButton* b = m_viewButtons->button(mode)) {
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
        sp->restoreState(m_splitterState2);
        sp->setOrientation(Qt::Vertical);
        break;
    case 3:
        sp->restoreState(m_splitterState1);
        sp->setOrientation(Qt::Horizontal);
        break;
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
    ui->mainToolBar->setVisible(visible);
    if (QAction* a = findAction("actionToolbar"))
        a->setText(visible ? tr("Hide Toolbar") : tr("Show Toolbar"));
}

void MainWindow::on_actionToolbar_triggered()
{
    setToolbarVisible(!ui->mainToolBar->isVisible());
}

void MainWindow::setToolbarStyle(Qt::ToolButtonStyle style)
{
    const bool visible = ui->mainToolBar->isVisible();
    ui->mainToolBar->hide();
    ui->mainToolBar->setToolButtonStyle(style);
    ui->mainToolBar->setVisible(visible);
}

void MainWindow::on_actionIconAndText_triggered() { setToolbarStyle(Qt::ToolButtonTextUnderIcon); }
void MainWindow::on_actionIconOnly_triggered() { setToolbarStyle(Qt::ToolButtonIconOnly); }
void MainWindow::on_actionTextOnly_triggered() { setToolbarStyle(Qt::ToolButtonTextOnly); }

void MainWindow::on_actionSnapToGrid_triggered()
{
    MapItem::s_snapToGrid = ui->actionSnapToGrid->isChecked();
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
