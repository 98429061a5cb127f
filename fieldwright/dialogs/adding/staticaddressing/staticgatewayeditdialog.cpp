/*
 * Switches one gateway module between DHCP and a static address. A press of the program button
 * checks the fields, copies them into a shared Send record and starts a worker, which connects,
 * sets the network and resets the module. The worker leaves its outcome in the same record, and
 * the closing step reads it back in the dialog: it warns, or shows a result and, on success, emits
 * signalProgramSuccess. The address given at construction is the one the module is reached at.
 */
#include "staticgatewayeditdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "closework.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxgn.h"
#include "kxworker.h"
#include "netmasktable.h"
#include "prompts.h"

namespace {

// Fifteen pauses of 250 ms give the module up to 3.75 s to connect, on top of what the checks
// themselves take.
constexpr int s_connectRetryMs = 250;
constexpr int s_connectRetries = 15;
constexpr int s_resultShownMs = 3000;

// What may be typed: four numbers up to 255, leading zeros allowed.
QString typedPattern()
{
    // One number of one to three digits: 007 and 255 pass, 256 does not. It only guides typing;
    // strictAddress() decides at the press.
    const QString n = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    return QStringLiteral("^") + n + QStringLiteral("\\.") + n + QStringLiteral("\\.") + n + QStringLiteral("\\.") + n
           + QStringLiteral("$");
}

// What may be sent: no leading zeros, the first number from 1.
const QRegularExpression& strictAddress()
{
    // Compiled once and reused. It refuses a first number of 0 and forms such as 010, which the
    // typing pattern lets through, and anything short of four numbers.
    static const QRegularExpression re(QStringLiteral(
        "^([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])(\\.([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])){3}$"));
    return re;
}

}  // namespace

StaticGatewayEditDialog::StaticGatewayEditDialog(const QString& address, QWidget* parent)
    : QDialog(parent), m_address(address)
{
    setObjectName(QStringLiteral("StaticGatewayEditDialog"));
    setWindowTitle(tr("Set Gateway Address"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    m_dhcp = new QRadioButton(tr("Use DHCP"), this);
    m_dhcp->setObjectName(QStringLiteral("dhcp_radioButton"));
    m_static = new QRadioButton(tr("Use Static"), this);
    m_static->setObjectName(QStringLiteral("staticIP_radioButton"));
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->addButton(m_dhcp);
    m_buttonGroup->addButton(m_static);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_dhcp);
    modes->addWidget(m_static);
    modes->addStretch(1);
    layout->addLayout(modes);

    auto* grid = new QGridLayout;
    m_ipLabel = new QLabel(tr("IP:"), this);
    m_ipLabel->setObjectName(QStringLiteral("ip_label"));
    m_ip = new QLineEdit(this);
    m_ip->setObjectName(QStringLiteral("ip_lineEdit"));
    m_ip->setMinimumWidth(130);
    m_netmaskLabel = new QLabel(tr("Netmask:"), this);
    m_netmaskLabel->setObjectName(QStringLiteral("netmask_label"));
    m_netmask = new QComboBox(this);
    m_netmask->setObjectName(QStringLiteral("netmask_comboBox"));
    m_routerLabel = new QLabel(tr("Router:"), this);
    m_routerLabel->setObjectName(QStringLiteral("router_label"));
    m_router = new QLineEdit(this);
    m_router->setObjectName(QStringLiteral("router_lineEdit"));
    m_router->setMinimumWidth(130);
    m_routerDetail = new QLabel(tr("(usually left blank)"), this);
    m_routerDetail->setObjectName(QStringLiteral("router_detail_label"));
    grid->addWidget(m_ipLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(m_ip, 0, 1);
    grid->addWidget(m_netmaskLabel, 1, 0, Qt::AlignRight);
    grid->addWidget(m_netmask, 1, 1);
    grid->addWidget(m_routerLabel, 2, 0, Qt::AlignRight);
    grid->addWidget(m_router, 2, 1);
    grid->addWidget(m_routerDetail, 2, 2);
    layout->addLayout(grid);

    m_results = new QLabel(this);
    m_results->setObjectName(QStringLiteral("results_label"));
    layout->addWidget(m_results);

    auto* buttons = new QHBoxLayout;
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("close_pushButton"));
    // Push buttons in a dialog are auto-default; without this, Enter in an address field could
    // press one.
    m_close->setAutoDefault(false);
    m_program = new QPushButton(tr("Program Gateway"), this);
    m_program->setObjectName(QStringLiteral("program_pushButton"));
    m_program->setAutoDefault(false);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    buttons->addWidget(m_program);
    layout->addLayout(buttons);

    // One button must be on from the start, as the code treats the two as opposites. The handlers
    // are not connected yet, so none runs here.
    m_dhcp->setChecked(true);
    m_ip->setText(m_address);
    for (QLineEdit* edit : {m_ip, m_router})
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(typedPattern()), edit));
    // A font has either a point or a pixel size, the unset one reading -1. Whichever is set
    // shrinks by 2 but stays at least 1: 9 becomes 7, 2 becomes 1.
    QFont small = font();
    if (small.pointSizeF() > 0)
        small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    else if (small.pixelSize() > 0)
        small.setPixelSize(std::max(1, small.pixelSize() - 2));
    for (QWidget* w : std::initializer_list<QWidget*>{m_ipLabel, m_netmaskLabel, m_routerLabel, m_routerDetail, m_ip,
                                                      m_router, m_netmask, m_results})
        w->setFont(small);
    buildMaskTable();

    connect(m_program, &QPushButton::pressed, this, &StaticGatewayEditDialog::on_program_pushButton_pressed);
    connect(m_close, &QPushButton::pressed, this, &StaticGatewayEditDialog::on_close_pushButton_pressed);
    connect(m_dhcp, &QRadioButton::toggled, this, &StaticGatewayEditDialog::on_dhcp_radioButton_toggled);
    connect(m_static, &QRadioButton::toggled, this, &StaticGatewayEditDialog::on_staticIP_radioButton_toggled);
    // Called by hand, since DHCP was chosen before the handlers were connected; it disables the
    // static fields.
    updateControlsStatus();
    slot_clearResults();
}

StaticGatewayEditDialog::~StaticGatewayEditDialog() = default;

void StaticGatewayEditDialog::buildMaskTable()
{
    fillNetmaskTable(m_netmask);
}

QString StaticGatewayEditDialog::getComboNetmask() const
{
    // Index 0 is the prompt and -1 no selection; both give a null string, which
    // validateControlValues() tests for.
    return m_netmask->currentIndex() <= 0 ? QString() : m_netmask->currentText();
}

void StaticGatewayEditDialog::updateControlsStatus()
{
    const bool on = m_static->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_ipLabel, m_ip, m_netmaskLabel, m_netmask, m_routerLabel, m_router})
        w->setEnabled(on);
}

void StaticGatewayEditDialog::on_dhcp_radioButton_toggled(bool checked)
{
    // A switch toggles both buttons; only the one going on reacts, so the fields are updated once.
    if (checked)
        updateControlsStatus();
}

void StaticGatewayEditDialog::on_staticIP_radioButton_toggled(bool checked)
{
    if (checked)
        updateControlsStatus();
}

// Stops at the first failing field with one warning, so later checks can rely on earlier ones: the
// subnet test needs a real mask and a well-formed address.
bool StaticGatewayEditDialog::validateControlValues()
{
    if (m_dhcp->isChecked())
        return true;
    if (!strictAddress().match(m_ip->text()).hasMatch()) {
        Prompts::warning(this, tr("Invalid IP Address"), tr("Please enter a valid IP address (it must take the form N.N.N.N)."));
        return false;
    }
    const QString netmask = getComboNetmask();
    if (netmask.isNull()) {
        Prompts::warning(this, tr("Invalid Netmask"), tr("Please select a netmask."));
        return false;
    }
    // A blank router is allowed and leaves the subnet test nothing to compare.
    if (m_router->text().isEmpty())
        return true;
    if (!strictAddress().match(m_router->text()).hasMatch()) {
        Prompts::warning(this, tr("Invalid Router"),
                         tr("Please enter a valid router (it must take the form N.N.N.N), or leave empty."));
        return false;
    }
    const quint32 mask = QHostAddress(netmask).toIPv4Address();
    if ((QHostAddress(m_ip->text()).toIPv4Address() & mask) != (QHostAddress(m_router->text()).toIPv4Address() & mask)) {
        Prompts::warning(this, tr("Subnet mismatch"), tr("The IP address and the Router address cannot be on different subnets."));
        return false;
    }
    return true;
}

void StaticGatewayEditDialog::on_program_pushButton_pressed()
{
    if (!validateControlValues())
        return;
    // The texts are copied now, as the fields can be edited while the worker runs; messages and
    // signal then name what was sent.
    const QString ipText = m_ip->text();
    const QString netmaskText = m_netmask->currentText();
    const QString routerText = m_router->text();
    const QHostAddress ip(ipText);
    const QHostAddress netmask(netmaskText);
    const QHostAddress router(routerText.isEmpty() ? QStringLiteral("0.0.0.0") : routerText);
    const bool isStatic = m_static->isChecked();

    // The module is reached from a worker while the window answers; the dialog goes on at its
    // end (nothing when it was closed meanwhile).
    struct Send
    {
        QHostAddress module;
        QHostAddress ip;
        QHostAddress netmask;
        QHostAddress router;
        bool isStatic = false;
        bool connected = false;
        bool changed = false;
    };
    // Shared by both lambdas. The worker captures this record and not the dialog, so it does not
    // depend on the window staying open; it writes connected and changed, which the closing step
    // reads afterwards.
    auto send = std::make_shared<Send>();
    send->module = QHostAddress(m_address);
    send->ip = ip;
    send->netmask = netmask;
    send->router = router;
    send->isStatic = isStatic;
    // Keeps a second press from starting another run; the closing step enables the button again
    // first thing, whatever the outcome.
    m_program->setEnabled(false);
    PressWork::startThen(
        this, QStringLiteral("set gateway address"),
        [send] {
            KXGN module {send->module};
            // The state is checked before each wait, so a module already connected costs no pause.
            // A pause that gives false ends the work with both flags still false.
            for (int i = 0; i < s_connectRetries && !module.isConnected(); ++i)
                if (!KXWorker::devicePause(KXClock::current(), s_connectRetryMs))
                    return;
            send->connected = module.isConnected();
            if (!send->connected)
                return;
            // The last argument is 0 for static and 1 for DHCP; the reset follows only when this
            // call gave true.
            send->changed = module.setNetwork(send->ip, send->netmask, send->router, send->isStatic ? 0 : 1);
            if (send->changed)
                module.hardReset();
        },
        [this, send, ipText, netmaskText, routerText] {
            m_program->setEnabled(true);
            if (!send->connected) {
                Prompts::warning(this, tr("Unable to connect"), tr("Unable to connect to the Gateway."));
                return;
            }
            QString result;
            if (send->changed) {
                result = send->isStatic
                             ? tr("Address successfully changed from %1\n to %2\n with netmask %3").arg(m_address, ipText, netmaskText)
                             : tr("Address successfully changed to use DHCP");
                // The texts are those of the press. Under DHCP they were not validated, so a
                // listener has to look at isStatic before using them.
                emit signalProgramSuccess(m_address, send->isStatic, ipText, netmaskText, routerText);
            } else {
                result = send->isStatic
                             ? tr("Failed to change address from %1\n to %2\n with netmask %3").arg(m_address, ipText, netmaskText)
                             : tr("Failed to change address to use DHCP");
            }
            report(result);
        },
        send);
}

void StaticGatewayEditDialog::on_close_pushButton_pressed()
{
    // Closes as rejected even after a successful change, so success is learned from
    // signalProgramSuccess and not from the dialog's result.
    reject();
}

void StaticGatewayEditDialog::report(QString& text)
{
    m_results->setText(text);
    // remove() edits in place, so it works on a copy; the log gets the message on one line.
    KXDebug(100, Q_FUNC_INFO) << QString(text).remove(QLatin1Char('\n'));
    KXClock::current()->singleShot(s_resultShownMs, this, [this] { slot_clearResults(); });
}

void StaticGatewayEditDialog::slot_clearResults()
{
    m_results->clear();
}
