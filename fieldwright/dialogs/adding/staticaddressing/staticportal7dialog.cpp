#include "staticportal7dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "netmasktable.h"
#include "platformmap.h"
#include "prompts.h"
#include "siteconfiguration.h"

namespace {

const QString kNoDevice = QStringLiteral("USB device could not be found");
constexpr int s_killWaitMs = 2000;

QJsonArray csvToJsonArray(const QString& csv)
{
    QJsonArray list;
    for (const QString& part : csv.split(QLatin1Char(',')))
        list.append(part.trimmed());
    return list;
}

// The elements joined by ", "; an element that is not a string counts as empty.
QString joinList(const QJsonValue& value)
{
    QStringList parts;
    for (const QJsonValue& v : value.toArray())
        parts << v.toString();
    return parts.join(QStringLiteral(", "));
}

}  // namespace

StaticPortal7Dialog::StaticPortal7Dialog(DialogHost& host, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaticPortal7Dialog"));
    setWindowTitle(tr("Portal 7 Addressing"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status_label"));
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* notes = new QHBoxLayout;
    m_warning2 = new QLabel(tr("Note:"), this);
    m_warning2->setObjectName(QStringLiteral("warning2_label"));
    m_warning = new QLabel(tr("The Portal 7 must be connected to the Computer by both USB cable *and *Ethernet cable.\n"
                              "If it is ready for programming, the System LED on the back will be blue."),
                           this);
    m_warning->setObjectName(QStringLiteral("warning_label"));
    m_warning->setWordWrap(true);
    notes->addWidget(m_warning2, 0, Qt::AlignTop);
    notes->addWidget(m_warning, 1);
    layout->addLayout(notes);

    m_programWidget = new QWidget(this);
    m_programWidget->setObjectName(QStringLiteral("program_widget"));
    auto* grid = new QGridLayout(m_programWidget);
    grid->setVerticalSpacing(8);
    m_dhcp = new QRadioButton(tr("Use DHCP"), m_programWidget);
    m_dhcp->setObjectName(QStringLiteral("dhcp_radioButton"));
    m_static = new QRadioButton(tr("Use Static"), m_programWidget);
    m_static->setObjectName(QStringLiteral("staticIP_radioButton"));
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_dhcp);
    modes->addWidget(m_static);
    modes->addStretch(1);
    grid->addLayout(modes, 0, 0, 1, 3);
    m_ipLabel = new QLabel(tr("IP:"), m_programWidget);
    m_ipLabel->setObjectName(QStringLiteral("ip_label"));
    m_ip = new QLineEdit(m_programWidget);
    m_ip->setObjectName(QStringLiteral("ip_lineEdit"));
    m_ip->setPlaceholderText(QStringLiteral("N.N.N.N"));
    m_netmaskLabel = new QLabel(tr("Netmask:"), m_programWidget);
    m_netmaskLabel->setObjectName(QStringLiteral("netmask_label"));
    m_netmask = new QComboBox(m_programWidget);
    m_netmask->setObjectName(QStringLiteral("netmask_comboBox"));
    m_routerLabel = new QLabel(tr("Router:"), m_programWidget);
    m_routerLabel->setObjectName(QStringLiteral("router_label"));
    m_router = new QLineEdit(m_programWidget);
    m_router->setObjectName(QStringLiteral("router_lineEdit"));
    auto* dnsLabel = new QLabel(tr("DNS Nameservers:"), m_programWidget);
    dnsLabel->setObjectName(QStringLiteral("dns_label"));
    m_dns = new QPlainTextEdit(m_programWidget);
    m_dns->setObjectName(QStringLiteral("dns_textEdit"));
    auto* ntpLabel = new QLabel(tr("Timeservers:"), m_programWidget);
    ntpLabel->setObjectName(QStringLiteral("ntp_label"));
    m_ntp = new QPlainTextEdit(m_programWidget);
    m_ntp->setObjectName(QStringLiteral("ntp_textEdit"));
    const QString leaveBlank = QStringLiteral("\u2190 ") + tr("Leave blank for default values");
    auto* default1 = new QLabel(leaveBlank, m_programWidget);
    default1->setObjectName(QStringLiteral("default_label1"));
    auto* default2 = new QLabel(leaveBlank, m_programWidget);
    default2->setObjectName(QStringLiteral("default_label2"));
    for (QPlainTextEdit* edit : {m_dns, m_ntp})
        edit->setFixedHeight(3 * edit->fontMetrics().lineSpacing() + 12);
    grid->addWidget(m_ipLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_ip, 1, 1);
    grid->addWidget(m_netmaskLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(m_netmask, 2, 1);
    grid->addWidget(m_routerLabel, 3, 0, Qt::AlignRight);
    grid->addWidget(m_router, 3, 1);
    grid->addWidget(dnsLabel, 4, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_dns, 4, 1);
    grid->addWidget(default1, 4, 2);
    grid->addWidget(ntpLabel, 5, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_ntp, 5, 1);
    grid->addWidget(default2, 5, 2);
    layout->addWidget(m_programWidget);

    auto* buttons = new QHBoxLayout;
    m_doneButton = new QPushButton(tr("Close"), this);
    m_doneButton->setObjectName(QStringLiteral("done_pushButton"));
    m_doneButton->setAutoDefault(false);
    m_programButton = new QPushButton(tr("Program Gateway"), this);
    m_programButton->setObjectName(QStringLiteral("program_pushButton"));
    m_programButton->setAutoDefault(false);
    buttons->addWidget(m_doneButton);
    buttons->addStretch(1);
    buttons->addWidget(m_programButton);
    layout->addLayout(buttons);

    m_dhcp->setChecked(true);
    buildMaskTable();

    connect(m_programButton, &QPushButton::pressed, this, &StaticPortal7Dialog::on_program_pushButton_pressed);
    connect(m_doneButton, &QPushButton::pressed, this, &StaticPortal7Dialog::on_done_pushButton_pressed);
    connect(m_dhcp, &QRadioButton::toggled, this, &StaticPortal7Dialog::on_dhcp_radioButton_toggled);
    connect(m_static, &QRadioButton::toggled, this, &StaticPortal7Dialog::on_staticIP_radioButton_toggled);

    m_searchTimer = KXClock::current()->createTimer(this);
    m_searchTimer->setInterval(s_pollMs);
    connect(m_searchTimer, &KXClockTimer::timeout, this, &StaticPortal7Dialog::slot_searchForGateway);
    m_runLimit = KXClock::current()->createTimer(this);
    m_runLimit->setSingleShot(true);
    m_runLimit->setInterval(s_runLimitMs);
    connect(m_runLimit, &KXClockTimer::timeout, this, &StaticPortal7Dialog::slotRunTimedOut);
    connect(this, &StaticPortal7Dialog::sigGatewayIpChanged, this,
            [&host](const QString& serial, bool isStatic, const QString& address, const QString& netmask,
                    const QString& router) { host.slotGatewayIPChanged(serial, isStatic, address, netmask, router); });
    beginSearchForGateway();
}

StaticPortal7Dialog::~StaticPortal7Dialog()
{
    if (m_process)
        m_process->disconnect(this);
    abandonRun();
    delete m_process;
}

QString StaticPortal7Dialog::toolPath()
{
    return platformmap_get_bundled_file_path(QStringLiteral("pt7cli"));
}

qint64 StaticPortal7Dialog::toolProcessId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

void StaticPortal7Dialog::done(int result)
{
    m_searchTimer->stop();
    abandonRun();
    QDialog::done(result);
}

void StaticPortal7Dialog::abandonRun()
{
    m_running = false;
    m_runLimit->stop();
    stopTool();
}

void StaticPortal7Dialog::stopTool()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    if (!m_process->waitForFinished(s_killWaitMs))
        KXDebug(1, Q_FUNC_INFO) << "pt7cli did not end after it was killed";
}

void StaticPortal7Dialog::buildMaskTable()
{
    fillNetmaskTable(m_netmask);
}

void StaticPortal7Dialog::setNotesEnabled(bool on)
{
    m_warning->setEnabled(on);
    m_warning2->setEnabled(on);
}

void StaticPortal7Dialog::updateControls()
{
    const bool on = m_static->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ipLabel, m_ip, m_netmaskLabel, m_netmask, m_routerLabel, m_router})
        w->setEnabled(on);
}

void StaticPortal7Dialog::setProgrammingControlsEnabled(bool on)
{
    m_programWidget->setEnabled(on);
    m_programButton->setEnabled(on);
    setNotesEnabled(!on && m_state == Searching);
}

void StaticPortal7Dialog::on_dhcp_radioButton_toggled(bool)
{
    updateControls();
}

void StaticPortal7Dialog::on_staticIP_radioButton_toggled(bool)
{
    updateControls();
}

void StaticPortal7Dialog::on_done_pushButton_pressed()
{
    reject();
}

QString StaticPortal7Dialog::createJsonArrayStrFromCsvStr(const QString& csv)
{
    return QString::fromUtf8(QJsonDocument(csvToJsonArray(csv)).toJson(QJsonDocument::Compact));
}

void StaticPortal7Dialog::beginSearchForGateway()
{
    m_state = Searching;
    setProgrammingControlsEnabled(false);
    repaint();
    m_searchTimer->start(s_pollMs);
    m_status->setText(tr("Searching for a Portal 7"));
    updateControls();
}

void StaticPortal7Dialog::beginWaitForDisconnect()
{
    m_state = WaitingForUnplug;
    setProgrammingControlsEnabled(false);
    setNotesEnabled(false);
    repaint();
    m_searchTimer->start(s_pollMs);
    updateControls();
}

void StaticPortal7Dialog::warn(const QString& title, const QString& text)
{
    const bool was = m_boxOpen;
    m_boxOpen = true;
    Prompts::warning(this, title, text);
    m_boxOpen = was;
}

void StaticPortal7Dialog::slot_searchForGateway()
{
    if (m_running)
        return;  // the previous run is still within its limit
    if (m_boxOpen)
        return;  // one box at a time: no poll runs while one is shown
    sendCommandToPT7CLI({QStringLiteral("get-config"), QStringLiteral("-j")}, Run::Poll);
}

void StaticPortal7Dialog::sendCommandToPT7CLI(const QStringList& args, Run run)
{
    m_run = run;
    if (!m_process) {
        m_process = new QProcess;
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_process, &QProcess::errorOccurred, this, &StaticPortal7Dialog::slotHandleProcessError);
        connect(m_process, &QProcess::readyReadStandardOutput, this, &StaticPortal7Dialog::slotHandleProcessOutput);
        connect(m_process, &QProcess::finished, this, &StaticPortal7Dialog::slotProcessFinished);
    }
    const QString program = toolPath();
    if (!QFileInfo::exists(program)) {
        warn(tr("pt7cli Executable Not Found"),
                         tr("Unable to proceed: the required executable file was not found at:\n\n%1").arg(program));
        finishRun(s_toolMissing);
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: pt7cli is still running";
        return;
    }
    m_output.clear();
    m_timedOut = false;
    m_running = true;
    m_runLimit->start(s_runLimitMs);
    m_process->start(program, args, QIODevice::ReadWrite);
}

void StaticPortal7Dialog::slotHandleProcessOutput()
{
    // A reply can come in pieces: it is taken whole once the tool has ended.
    m_output += m_process->readAllStandardOutput();
}

void StaticPortal7Dialog::slotHandleProcessError(QProcess::ProcessError error)
{
    KXDebug(700, Q_FUNC_INFO) << QStringLiteral("QProcess Error: %1").arg(int(error));
    // A tool that never started sends no finished signal.
    if (error == QProcess::FailedToStart && m_running)
        finishRun(s_toolMissing);
}

void StaticPortal7Dialog::slotRunTimedOut()
{
    if (!m_running)
        return;
    m_timedOut = true;
    stopTool();
    if (m_running)  // the kill was not seen to end it
        finishRun(s_runTimedOut);
}

void StaticPortal7Dialog::slotProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_running)
        return;
    m_output += m_process->readAllStandardOutput();
    if (m_timedOut)
        return finishRun(s_runTimedOut);
    if (!m_output.isEmpty())
        handleOutput(m_output);
    finishRun(status == QProcess::NormalExit ? exitCode : s_toolMissing);
}

void StaticPortal7Dialog::finishRun(int result)
{
    m_running = false;
    m_runLimit->stop();
    if (result == s_runTimedOut)
        warn(tr("Error"), tr("The pt7cli process timed out."));
    if (m_run == Run::Poll)
        KXDebug(700, Q_FUNC_INFO) << "sendCommandToPT7CLI result:" << result;
    else
        programFinished(result);
}

void StaticPortal7Dialog::handleOutput(const QByteArray& output)
{
    switch (m_state) {
    case Searching:
        return handleConnectResult(output);
    case Programming:
        return handleProgramResult(output);
    case WaitingForUnplug:
        return handleDisconnectResult(output);
    default:
        KXDebug(1, Q_FUNC_INFO) << "Unexpected process output:" << QString::fromUtf8(output);
    }
}

void StaticPortal7Dialog::handleConnectResult(const QByteArray& output)
{
    if (QString::fromUtf8(output).contains(kNoDevice)) {
        KXDebug(1, Q_FUNC_INFO) << kNoDevice;
        setProgrammingControlsEnabled(false);
        repaint();
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(output);
    if (!doc.isObject()) {
        KXDebug(1, Q_FUNC_INFO) << "BUG: doc is not object:" << QString::fromUtf8(doc.toJson(QJsonDocument::Indented));
        KXDebug(1, Q_FUNC_INFO) << "QByteArray:" << output;
        return;
    }
    const QJsonObject config = doc.object();
    const QJsonObject ethernet = config.value(QLatin1String("ethernet")).toObject();
    m_serialNumber = config.value(QLatin1String("factory")).toObject().value(QLatin1String("serialNumber")).toString();
    const QString address = ethernet.value(QLatin1String("iPv4Address")).toString();
    const QString netmask = ethernet.value(QLatin1String("iPv4Netmask")).toString();
    const QString gateway = ethernet.value(QLatin1String("iPv4Gateway")).toString();
    const QString method = ethernet.value(QLatin1String("iPv4Method")).toString();
    const QString nameservers = joinList(ethernet.value(QLatin1String("nameservers")));
    const QString timeservers = joinList(ethernet.value(QLatin1String("timeservers")));
    if (m_serialNumber.isEmpty())
        return;

    m_ip->setText(address);
    m_router->setText(gateway);
    m_dns->setPlainText(nameservers);
    m_ntp->setPlainText(timeservers);
    const int mask = m_netmask->findText(netmask, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (mask >= 0 && !netmask.isEmpty())
        m_netmask->setCurrentIndex(mask);
    setProgrammingControlsEnabled(true);
    repaint();
    m_searchTimer->stop();
    m_status->setText(tr("Found Portal 7: SN 0x%1").arg(m_serialNumber));
    KXDebug(100, Q_FUNC_INFO) << "Portal 7:" << method << address << netmask << gateway;
    if (method == QLatin1String("dhcp"))
        m_dhcp->setChecked(true);
    else
        m_static->setChecked(true);
    repaint();
}

void StaticPortal7Dialog::handleDisconnectResult(const QByteArray& output)
{
    if (!QString::fromUtf8(output).contains(kNoDevice))
        return;
    setProgrammingControlsEnabled(false);
    repaint();
    beginSearchForGateway();
}

void StaticPortal7Dialog::handleProgramResult(const QByteArray&) {}

void StaticPortal7Dialog::on_program_pushButton_pressed()
{
    if (m_running)
        return;
    m_state = Programming;
    const QString ip = m_ip->text().trimmed();
    const QString router = m_router->text().trimmed();
    const QString netmask = m_netmask->currentText();
    const QJsonArray nameservers = csvToJsonArray(m_dns->toPlainText().trimmed());
    const QJsonArray timeservers = csvToJsonArray(m_ntp->toPlainText().trimmed());
    const bool isStatic = m_static->isChecked();
    if (isStatic) {
        if (!SiteConfiguration::ipIsValid(ip)) {
            warn(tr("Error: Invalid IP Address"),
                             tr("Error: Unable to proceed. You must enter a valid IP address"));
            return;
        }
        if (m_netmask->currentIndex() <= 0) {
            warn(tr("Invalid Netmask"), tr("Please select a netmask."));
            return;
        }
        if (!SiteConfiguration::ipIsValid(router)) {
            warn(tr("Error: Invalid Router IP Address"),
                             tr("Error: Unable to proceed. You must enter a valid Router IP address"));
            return;
        }
    }
    QJsonObject ethernet;
    ethernet.insert(QLatin1String("iPv4Method"), isStatic ? QStringLiteral("manual") : QStringLiteral("dhcp"));
    if (isStatic) {
        ethernet.insert(QLatin1String("iPv4Address"), ip);
        ethernet.insert(QLatin1String("iPv4Netmask"), netmask);
        ethernet.insert(QLatin1String("iPv4Gateway"), router);
    }
    ethernet.insert(QLatin1String("nameservers"), nameservers);
    ethernet.insert(QLatin1String("timeservers"), timeservers);
    QJsonObject config;
    config.insert(QLatin1String("ethernet"), ethernet);
    const QStringList args{QStringLiteral("set-config"),
                           QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))};
    KXDebug(500, Q_FUNC_INFO) << "commandStrList:" << args;
    m_pending = {isStatic, ip, netmask, router};
    setProgrammingControlsEnabled(false);
    sendCommandToPT7CLI(args, Run::Program);
}

void StaticPortal7Dialog::programFinished(int result)
{
    KXDebug(100, Q_FUNC_INFO) << "result:" << result;
    if (result == 0) {
        emit sigGatewayIpChanged(m_serialNumber, m_pending.isStatic, m_pending.ip, m_pending.netmask, m_pending.router);
        m_status->setText(tr("Programming succeeded. Please disconnect this Gateway's USB cable."));
        repaint();
    } else if (result != s_runTimedOut) {
        warn(tr("Error"), tr("The pt7cli process returned error %1.").arg(result));
    }
    beginWaitForDisconnect();
}
