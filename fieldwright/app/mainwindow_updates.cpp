// The commissioning window's update checks: when they run, what each
// announced channel leads to, and the preferences that switch them on.

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "appversion.h"
#include "autoupdater.h"
#include "desktopservices.h"
#include "dialogfactory.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "platformmap.h"
#include "prompts.h"
#include "replybody.h"
#include "startupqueue.h"

KXClock* MainWindow::s_clock = nullptr;

namespace {

const char kUpdateBase[] = "https://updates.vantora.example";
const char kUpdatePath[] = "/vexmoor/resources/channels";
const char kSupportPhone[] = "+1 555 0100";

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QDateTime now()
{
    return (MainWindow::s_clock ? MainWindow::s_clock : KXClock::system())->currentDateTime();
}

// One product data file the service offers.
struct DataChannel
{
    const char* id;
    const QString* release;
    const char* fileName;
    const char* text;
    const char* informative;
    const char* contact;
};

const DataChannel kDataChannels[] = {
    {"fixtures", &g_platformmap_release, "fixtures.xml",
     QT_TRANSLATE_NOOP("MainWindow", "A newer version of the Fieldwright data file is available."),
     QT_TRANSLATE_NOOP("MainWindow", "Fieldwright data file release %1 is now available -- you have version %2.  Would "
                                     "you like to download it now? This is strongly recommended."),
     QT_TRANSLATE_NOOP("MainWindow", "Please contact the Vantora Software support team for instructions.")},
    {"firmware_codes", &g_firmware_codes_release, "firmware_codes.xml",
     QT_TRANSLATE_NOOP("MainWindow", "A newer version of the Fieldwright firmware codes file is available."),
     QT_TRANSLATE_NOOP("MainWindow", "Fieldwright firmware codes release %1 is now available -- you have version %2.  "
                                     "Would you like to download it now? This is strongly recommended."),
     QT_TRANSLATE_NOOP("MainWindow", "Please contact the Vantora Support team for instructions.")},
    {"fixture_characterizations", &g_fixture_characterizations_release, "kx_fixture_characterizations.kxfc",
     QT_TRANSLATE_NOOP("MainWindow", "A newer version of the Fieldwright fixture characterizations file is available."),
     QT_TRANSLATE_NOOP("MainWindow", "Fieldwright fixture characterizations file release %1 is now available -- you "
                                     "have version %2.  Would you like to download it now? This is strongly "
                                     "recommended."),
     QT_TRANSLATE_NOOP("MainWindow", "Please contact the Vantora Software support team for instructions.")},
    {"gtins", &g_gtins_release, "gtins.xml",
     QT_TRANSLATE_NOOP("MainWindow", "A newer version of the Fieldwright gtin codes file is available."),
     QT_TRANSLATE_NOOP("MainWindow", "Fieldwright gtin codes file release %1 is now available -- you have version %2.  "
                                     "Would you like to download it now? This is strongly recommended."),
     QT_TRANSLATE_NOOP("MainWindow", "Please contact the Vantora Software support team for instructions.")},
};

}  // namespace

void MainWindow::setUpUpdates()
{
    m_updater = new AutoUpdater(this);
    connect(m_updater, &AutoUpdater::sigUpdateItemFound, this, &MainWindow::slotUpdateItemFound);
    connect(m_updater, &AutoUpdater::sigUpdateCheckFailed, this, &MainWindow::slotUpdateCheckFailed);
    connect(m_updater, &AutoUpdater::sigUpdateCheckBadHash, this, &MainWindow::slotUpdateCheckBadHash);
    connect(m_updater, &AutoUpdater::sigUpdateListRead, this, &MainWindow::slotUpdateListRead);
    connect(m_updater, &AutoUpdater::sigUpdateFileEnded, this, &MainWindow::slotUpdateFileEnded);
    checkForUpdatesIfNecessary();
}

bool MainWindow::updateCheckDue(const QDateTime& lastCheck, const QDateTime& current, int waitDays)
{
    // Whole days are the midnights passed, not periods of 24 hours.
    return lastCheck.toLocalTime().date().daysTo(current.toLocalTime().date()) >= waitDays;
}

void MainWindow::checkForUpdatesIfNecessary()
{
    QSettings s;
    if (!s.value(QStringLiteral("checkForUpdates"), true).toBool())
        return;
    if (!s.contains(QStringLiteral("updateLastCheck"))) {
        // A fresh installation: the next start checks.
        s.setValue(QStringLiteral("updateLastCheck"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        return;
    }
    const QDateTime last = s.value(QStringLiteral("updateLastCheck")).toDateTime();
    const int wait = s.value(QStringLiteral("updateCheckWaitDays"), 1).toInt();
    if (!updateCheckDue(last, now(), wait))
        return;
    s.setValue(QStringLiteral("updateCheckWaitDays"), 1);
    m_updateRequested = false;
    if (!m_updateTimer) {
        m_updateTimer = new QTimer(this);
        m_updateTimer->setSingleShot(true);
        m_updateTimer->setInterval(500);
        // Its messages come after the other prompts of the start, not over them.
        connect(m_updateTimer, &QTimer::timeout, this,
                [this] { m_startup->post([this] { slotCheckForUpdates(); }); });
    }
    m_updateTimer->start();
}

bool MainWindow::updateCheckScheduled() const
{
    return m_updateTimer && m_updateTimer->isActive();
}

void MainWindow::slotCheckForUpdates()
{
    KXDebug(100, "void MainWindow::slotCheckForUpdates()");
    QSettings s;
    const QString base = s.contains(QStringLiteral("updateUrl")) ? s.value(QStringLiteral("updateUrl")).toString()
                                                                 : QLatin1String(kUpdateBase);
    const QString path = s.contains(QStringLiteral("updateFile")) ? s.value(QStringLiteral("updateFile")).toString()
                                                                  : QLatin1String(kUpdatePath);
    m_updateFailureReported = false;
    m_updateAnswered = false;
    m_updater->getUpdates(base, path);
}

void MainWindow::on_actionCheckForUpdates_triggered()
{
    m_updateRequested = true;
    slotCheckForUpdates();
}

void MainWindow::on_actionPrefs_triggered()
{
    const bool before = QSettings().value(QStringLiteral("checkForUpdates"), true).toBool();
    m_modalDialogActive = true;
    const bool accepted = DialogFactory::instance().runPreferences(this);
    m_modalDialogActive = false;
    if (!accepted)
        return;
    const bool after = QSettings().value(QStringLiteral("checkForUpdates"), true).toBool();
    if (!before && after)
        slotCheckForUpdates();
    setSpecialActionVisibility();
}

void MainWindow::on_actionReleaseNotes_triggered()
{
    m_modalDialogActive = true;
    DialogFactory::instance().runReleaseNotes(nullptr);
    m_modalDialogActive = false;
}

void MainWindow::slotUpdateItemFound(UpdateItem& item)
{
    KXDebug(700, "void MainWindow::slotUpdateItemFound(UpdateItem&)")
        << "Update found:" << quoted(shownReply(item.m_id)) << quoted(shownReply(item.m_name))
        << quoted(shownReply(item.m_latestVersion)) << quoted(shownReply(AutoUpdater::shownAddress(item.m_fileUrl)))
        << quoted(shownReply(item.m_md5Hash)) << (item.m_public ? "true" : "false");
    if (item.m_id == QLatin1String("fieldwright_osx")) {
        fieldwrightUpdateReady(item);
        return;
    }
    for (const DataChannel& c : kDataChannels) {
        if (item.m_id == QLatin1String(c.id)) {
            // A file already fetched in this run is read at the next start;
            // offering it again before then would fetch it again.
            if (!m_updateSkip.contains(item.m_id))
                dataFileUpdateReady(item, int(&c - kDataChannels));
            return;
        }
    }
}

void MainWindow::fieldwrightUpdateReady(UpdateItem& item)
{
    static const char* const fn = "void MainWindow::fieldwrightUpdateReady(UpdateItem&)";
    QSettings s;
    s.setValue(QStringLiteral("updateLastCheck"), now());
    const QString mine = QLatin1String(kAppVersion);
    if (!AutoUpdater::firstVersionNewer(item.m_latestVersion, mine)) {
        if (m_updateRequested) {
            PromptRequest r;
            r.icon = QMessageBox::Information;
            r.text = tr("Fieldwright is up to date!");
            r.informativeText = tr("Version %1 is currently the newest version available.").arg(mine);
            r.buttons = QMessageBox::Ok;
            m_updateAnswered = true;
            Prompts::instance().ask(nullptr, r);
        }
        return;
    }
    PromptRequest r;
    r.icon = QMessageBox::Information;
    r.text = tr("A newer version of Fieldwright is available!");
    r.informativeText = tr("Fieldwright %1 is now available -- you have version %2.  Would you like to download it "
                           "now?")
                            .arg(item.m_latestVersion, mine);
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    m_updateAnswered = true;
    m_modalDialogActive = true;
    const auto answer = Prompts::instance().ask(nullptr, r);
    m_modalDialogActive = false;
    if (answer != QMessageBox::Yes) {
        s.setValue(QStringLiteral("updateCheckWaitDays"), 7);
        return;
    }
    // The installer comes only over https from the update service's own host.
    const QUrl installer(item.m_fileUrl, QUrl::TolerantMode);
    const QUrl service(s.value(QStringLiteral("updateUrl"), QLatin1String(kUpdateBase)).toString(),
                       QUrl::TolerantMode);
    if (installer.scheme() != QLatin1String("https") || installer.host().isEmpty()
        || installer.host().compare(service.host(), Qt::CaseInsensitive) != 0) {
        KXDebug(1, fn) << "Refused installer address:"
                       << quoted(shownReply(AutoUpdater::shownAddress(installer.toString())));
        return;
    }
    if (DesktopServices::instance().openUrl(installer)) {
        Prompts::information(this, tr("Downloading Update"),
                             tr("When the download is complete, the installer should appear in your Downloads "
                                "folder."));
    }
}

void MainWindow::dataFileUpdateReady(UpdateItem& item, int channel)
{
    static const char* const fn = "void MainWindow::dataFileUpdateReady(UpdateItem&, int)";
    const DataChannel& c = kDataChannels[channel];
    QSettings s;
    s.setValue(QStringLiteral("updateLastCheck"), now());
    if (!AutoUpdater::firstVersionNewer(item.m_latestVersion, *c.release))
        return;
    PromptRequest r;
    r.icon = QMessageBox::Information;
    r.text = tr(c.text);
    r.informativeText = tr(c.informative).arg(item.m_latestVersion, *c.release);
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    m_updateAnswered = true;
    m_modalDialogActive = true;
    const auto answer = Prompts::instance().ask(nullptr, r);
    m_modalDialogActive = false;
    if (answer != QMessageBox::Yes) {
        s.setValue(QStringLiteral("updateCheckWaitDays"), 7);
        return;
    }
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Fieldwright");
    if (!QFileInfo::exists(folder)) {
        if (QDir().mkpath(folder))
            KXDebug(1, fn) << "Created" << quoted(folder);
        else
            KXDebug(1, fn) << "Unable to create" << quoted(folder);
    }
    if (QFileInfo(folder).isDir()) {
        const QString destination = folder + QLatin1Char('/') + QLatin1String(c.fileName);
        m_updateSkip << item.m_id;
        m_updateDownloads.insert(destination, item.m_id);
        m_updater->getFile(item.m_fileUrl, destination, item.m_md5Hash);
        return;
    }
    m_updateAnswered = true;
    Prompts::warning(this, tr("Update Error"),
                     tr("Unable to write update file.") + QStringLiteral("\n\n") + tr(c.contact)
                         + QStringLiteral("\n\n") + tr("Email: ") + QLatin1String(kSupportEmail) + QLatin1Char('\n')
                         + tr("Office: ") + QLatin1String(kSupportPhone));
}

void MainWindow::slotUpdateCheckFailed(const QString& text, const QString& why)
{
    if (m_updateFailureReported)
        return;
    PromptRequest r;
    r.icon = QMessageBox::Warning;
    // A server that answered is not said to be out of reach: its answer is named.
    if (text.isEmpty()) {
        r.text = tr("Unable to connect to update file");
        r.informativeText = tr("Fieldwright was unable to connect to the server that contains the update file.");
    } else {
        r.text = text;
        r.informativeText = why;
    }
    r.buttons = QMessageBox::Ok;
    // Set first: another failure of the same check may come while the box is open.
    m_updateFailureReported = true;
    m_updateAnswered = true;
    Prompts::instance().ask(nullptr, r);
}

void MainWindow::slotUpdateListRead()
{
    // A check the user asked for answers, also when no entry offered anything.
    if (!m_updateRequested || m_updateAnswered)
        return;
    PromptRequest r;
    r.icon = QMessageBox::Information;
    r.buttons = QMessageBox::Ok;
    if (m_updateSkip.isEmpty()) {
        r.text = tr("Fieldwright is up to date!");
        r.informativeText = tr("No newer version of Fieldwright or of its data files is offered.");
    } else {
        r.text = tr("No other update is offered");
        r.informativeText = tr("The data files downloaded since Fieldwright started are read at its next start.");
    }
    m_updateAnswered = true;
    Prompts::instance().ask(nullptr, r);
}

void MainWindow::slotUpdateFileEnded(const QString& destination, bool saved)
{
    const QString id = m_updateDownloads.take(destination);
    // A file that did not come is offered again by the next check.
    if (!saved)
        m_updateSkip.removeAll(id);
}

void MainWindow::slotUpdateCheckBadHash()
{
    PromptRequest r;
    r.icon = QMessageBox::Warning;
    r.text = tr("The downloaded update file was corrupted");
    r.informativeText = tr("Please contact support: ") + QLatin1String(kSupportEmail);
    r.buttons = QMessageBox::Ok;
    m_updateAnswered = true;
    Prompts::instance().ask(nullptr, r);
}
