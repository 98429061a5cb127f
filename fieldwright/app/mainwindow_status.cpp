// The status line and the main window's small slots: the on-site server
// pause, the splitter, new adapter fixtures, new sensors, gateway addresses,
// the key filter of the grid serial-number dialog.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "dataview.h"
#include "dialogfactory.h"
#include "gateway.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "mapitem.h"
#include "mapitemline.h"
#include "pmu.h"
#include "prompts.h"
#include "rvmodel.h"
#include "sensor.h"
#include "statuslinelabel.h"

namespace {

// Item kinds that count as selected devices: fixtures and the sensors.
bool isCountedDevice(int type)
{
    switch (type - QGraphicsItem::UserType) {
    case 4:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19: return true;
    default: return false;
    }
}

}  // namespace

void MainWindow::followSelectedPathPoints()
{
    // A selected path point may have been dragged: the outline follows.
    for (MapItem* point : std::as_const(m_model->m_pathPoints)) {
        if (point->isSelected()) {
            updatePathPolygon();
            break;
        }
    }
}

void MainWindow::requestFixtureCounts()
{
    // The world-scale tool's line counts nothing and follows the drag at once.
    if (m_scene->tool() == MapGraphicsScene::WorldScaleTool) {
        updateFixtureCounts();
        return;
    }
    if (!m_loading)
        followSelectedPathPoints();
    if (m_fixtureCountsPending)
        return;
    m_fixtureCountsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_fixtureCountsPending)
                updateFixtureCounts();
        },
        Qt::QueuedConnection);
}

void MainWindow::setUpStatusRows()
{
    if (m_statusRows)
        return;
    m_statusRows = new QWidget(this);
    m_statusRows->setObjectName(QStringLiteral("statusRows"));
    auto* rows = new QVBoxLayout(m_statusRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The counts have a row of their own: whole wherever the window is not
    // made narrower than it starts.
    auto* counts = new StatusLineLabel(m_statusRows);
    counts->setWidestChars(0);
    m_countLine = counts;
    m_countLine->setObjectName(QStringLiteral("countLine_label"));
    m_countLine->setTextFormat(Qt::PlainText);
    rows->addWidget(m_countLine);
    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    // A plain label, never cut: beside it the autosave failure gives way.
    m_onSiteLine = new QLabel(m_statusRows);
    m_onSiteLine->setObjectName(QStringLiteral("onSiteLine_label"));
    m_onSiteLine->setTextFormat(Qt::PlainText);
    m_onSiteLine->hide();
    second->addWidget(m_onSiteLine);
    // The autosave failure goes beside the pause, where it has the row's room
    // and is cut (whole in its tooltip) only when both show.
    if (m_autoSaveFailing) {
        const bool hidden = m_autoSaveFailing->isHidden();
        statusBar()->removeWidget(m_autoSaveFailing);
        second->addWidget(m_autoSaveFailing, 1);
        m_autoSaveFailing->setVisible(!hidden);
    }
    second->addStretch();
    rows->addLayout(second);
    statusBar()->addWidget(m_statusRows, 1);
}

void MainWindow::updateFixtureCounts()
{
    m_fixtureCountsPending = false;
    setUpStatusRows();
    // The world-scale tool shows its own line whatever the counts are: the
    // measurement while its line is drawn, else how to make one.
    if (m_scene->tool() == MapGraphicsScene::WorldScaleTool) {
        const MapItemLine* measuring = m_scene->measuringLine();
        if (!measuring) {
            m_toolMessage = tr("World Scale Tool - click and drag to measure");
        } else {
            const QLineF l = measuring->line().translated(measuring->pos());
            const auto g = [](double v) { return QString::number(v, 'g', 6); };
            m_toolMessage = tr("World Scale: %1, %2 \u2192 %3, %4 = \u2206 %5 pixels")
                                .arg(g(l.x1()), g(l.y1()), g(l.x2()), g(l.y2()), g(l.length()));
        }
        statusBar()->showMessage(m_toolMessage);
        return;
    }
    // The tool's line goes with the tool; another's message stays.
    if (!m_toolMessage.isEmpty() && statusBar()->currentMessage() == m_toolMessage)
        statusBar()->clearMessage();
    m_toolMessage.clear();
    if (m_loading)
        return;
    followSelectedPathPoints();
    showFixtureCounts();
}

void MainWindow::showFixtureCounts()
{
    setUpStatusRows();
    const qsizetype total = m_model->m_pmus.size() + m_model->m_sensors.size();
    const qsizetype needSync = needSyncCount();
    qsizetype selected = 0;
    for (QGraphicsItem* item : m_scene->selectedItems()) {
        if (isCountedDevice(item->type()))
            ++selected;
    }
    const qsizetype zones = m_model->m_zones.size();
    const qsizetype networks = m_model->m_networks.size();
    const QString zoneWord = zones == 1 ? tr("zone") : tr("zones");
    const QString networkWord = networks == 1 ? tr("network") : tr("networks");
    const QString nodeWord = total == 1 ? tr("node") : tr("nodes");

    QString line;
    if (selected == 0 && needSync == 0)
        line = tr("%1 %5     %2 %6     %3 %7").arg(total).arg(zones).arg(networks).arg(nodeWord, zoneWord, networkWord);
    else if (selected == 0)
        line = tr("%1 %5 (%2 need sync)     %3 %6     %4 %7")
                   .arg(total)
                   .arg(needSync)
                   .arg(zones)
                   .arg(networks)
                   .arg(nodeWord, zoneWord, networkWord);
    else if (needSync == 0)
        line = tr("%1 %5 (%8 selected)     %2 %6     %3 %7")
                   .arg(total)
                   .arg(zones)
                   .arg(networks)
                   .arg(nodeWord, zoneWord, networkWord)
                   .arg(selected);
    else
        line = tr("%1 %5 (%8 selected, %2 need sync)     %3 %6     %4 %7")
                   .arg(total)
                   .arg(needSync)
                   .arg(zones)
                   .arg(networks)
                   .arg(nodeWord, zoneWord, networkWord)
                   .arg(selected);
    if (needSync == 1)
        line.replace(QStringLiteral("need"), QStringLiteral("needs"));

    QString onSite;
    if (m_rvPaused) {
        const QDateTime now = QDateTime::currentDateTime();
        if (now >= m_rvResumeTime) {
            m_rvPaused = false;
        } else {
            const qint64 s = now.secsTo(m_rvResumeTime);
            const qint64 h = s / 3600;
            const qint64 m = s / 60 - 60 * h;
            if (s < 3600 && m == 0)
                onSite = tr("Ruvela Paused: < 1m remaining");
            else if (s < 3600)
                onSite = tr("Ruvela Paused: %1m remaining").arg(m);
            else
                onSite = tr("Ruvela Paused: %1h %2m remaining").arg(h).arg(m);
        }
    }
    m_countLine->setText(line);
    m_countLine->setToolTip(line);
    m_onSiteLine->setText(onSite);
    m_onSiteLine->setVisible(!onSite.isEmpty());
}

void MainWindow::slotRVPaused()
{
    m_rvPaused = true;
    if (!m_pauseTimer) {
        m_pauseTimer = new QTimer(this);
        connect(m_pauseTimer, &QTimer::timeout, this, &MainWindow::updateFixtureCounts);
        m_pauseTimer->start(30);
    }
}

void MainWindow::slotRVResumed()
{
    m_rvPaused = false;
    delete m_pauseTimer;
    m_pauseTimer = nullptr;
    updateFixtureCounts();
}

void MainWindow::slotRVResumeTime(const QDateTime& when)
{
    m_rvResumeTime = when;
}

void MainWindow::setCrosshairPos(QPointF& pos)
{
    m_scene->setCrosshairPos(pos);
}

void MainWindow::moveToNextCrosshairPos(QPointF& pos, int count)
{
    m_scene->moveToNextCrosshairPos(pos, count);
}

void MainWindow::slotMapChanged()
{
    autoSave();
    dataView()->update();
    ui->map_graphicsView->viewport()->update();
    requestFixtureCounts();
}

void MainWindow::updateLockIconVisibility()
{
    m_lockButton->setVisible(m_model->m_encryptionEnabled);
}

void MainWindow::on_splitter_splitterMoved(int, int)
{
    QSplitter* sp = ui->splitter;
    const QList<int> sizes = sp->sizes();
    if (sizes.size() < 2)
        return;
    if (sizes[0] == 0) {
        m_viewMode = 1;
    } else if (sizes[1] == 0) {
        m_viewMode = 0;
    } else if (sp->orientation() == Qt::Horizontal) {
        m_viewMode = 3;
        m_splitterState1 = sp->saveState();
    } else {
        m_viewMode = 2;
        m_splitterState2 = sp->saveState();
    }
    checkViewButton(m_viewMode);
}

void MainWindow::slotKXAsAdded(const QList<QUuid>& uuids)
{
    m_newKXAs = uuids;
    QTimer::singleShot(0, this, &MainWindow::slotOfferToConfigNewlyAddedKXAs);
}

void MainWindow::slotOfferToConfigNewlyAddedKXAs()
{
    if (m_newKXAs.isEmpty())
        return;
    const QString text =
        m_newKXAs.size() == 1
            ? tr("You added a KXA to the map which must be configured before it will function properly. Would you "
                 "like to do that now?")
            : tr("You added %1 KXAs to the map which must be configured before they will function properly. Would "
                 "you like to do that now?")
                  .arg(m_newKXAs.size());
    m_modalDialogActive = true;
    const auto answer =
        Prompts::warning(this, tr("KXA Configuration"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    m_modalDialogActive = false;
    if (answer != QMessageBox::Yes)
        return;
    m_modalDialogActive = true;
    DialogFactory::instance().runKXAConfiguration(nullptr, m_newKXAs, *this);
    m_modalDialogActive = false;
}

void MainWindow::slotSensorAdded(QUuid uuid)
{
    Sensor* sensor = m_model->getSensorByUUID(uuid);
    if (!sensor)
        return;
    MapItem* item = sensor->mapItem();
    if (item) {
        item->lastPos = sensor->position();
        addItemToScene(item);
    }
    if (!m_loading) {
        QList<QUuid> one{uuid};
        dataView()->setSelectedSensorList(one);
        dataView()->resizeAllRowsToContents();
    }
    if (item)
        m_scene->ensureVisible(item->mapRectToScene(item->rect()));
    autoSave();
}

void MainWindow::slotGatewayIPChanged(const QString& serialNumber, bool isStatic, const QString& address,
                                      const QString& netmask, const QString& router)
{
    bool ok = false;
    const quint64 sn = serialNumber.toULongLong(&ok, 16);
    if (!ok) {
        KXDebug(1, "void MainWindow::slotGatewayIPChanged(const QString&, bool, const QString&, const QString&, "
                   "const QString&)")
            << "Bug! Couldn't find Gateway" << serialNumber << "to set its new static IP address:" << address;
        return;
    }
    if (Gateway* gateway = m_model->getGatewayBySN(sn)) {
        if (isStatic) {
            gateway->m_dhcp = false;
            gateway->m_address = address;
            gateway->m_netmask = netmask;
            gateway->m_router = router;
        } else {
            gateway->m_dhcp = true;
            gateway->m_address.clear();
            gateway->m_netmask.clear();
            gateway->m_router.clear();
        }
    }
    autoSave();
    dataView()->update();
    ui->map_graphicsView->viewport()->update();
    updateFixtureCounts();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() == QLatin1String("editGridSNDialog") && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return false;
}

void MainWindow::on_actionClearBackgroundImage_triggered()
{
    m_model->deleteAllBackgroundImages();
    ui->actionSetBackgroundScale->setEnabled(false);
    ui->actionSetBackgroundTransparency->setEnabled(false);
    ui->actionClearBackgroundImage->setEnabled(false);
}
