#include "keypadconfigdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>

#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "keypadinfo.h"
#include "prompts.h"

namespace {

constexpr const char* s_portKey = "udp_port";
// The keypads' fixed guard word for set-address requests; a site may set its own.
constexpr const char* s_guardKey = "keypadGuardWord";
constexpr quint32 s_defaultGuard = 0x7A3C91E5;

const QString s_title = QStringLiteral("Keypad Configuration");

QString hex(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

quint32 guardWord()
{
    bool ok = false;
    const uint value = QSettings().value(QLatin1String(s_guardKey), s_defaultGuard).toUInt(&ok);
    return ok ? quint32(value) : s_defaultGuard;
}

// A datagram's sender as an IPv4 address; 0 when it is none.
quint32 ipv4Of(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    return ok ? ip : 0;
}

}  // namespace

KeypadConfigDialog::KeypadConfigDialog(QWidget* parent) : QDialog(parent), ui(new Form)
{
    static const char* const fn = "KeypadConfigDialog::KeypadConfigDialog(QWidget*)";
    buildForm();
    updateInterfaceList();

    static const QRegularExpression dottedQuad(QStringLiteral(
        "^(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])\\.(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])\\."
        "(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])\\.(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])$"));
    ui->m_newIPEdit->setValidator(new QRegularExpressionValidator(dottedQuad, ui->m_newIPEdit));

    m_sequence = 0;
    m_port = quint16(QSettings().value(QLatin1String(s_portKey), s_defaultPort).toUInt() & 0xFFFF);
    KXDebug(100, fn) << "UDP Port:" << m_port;

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    clearStatus();

    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        Prompts::critical(this, s_title, tr("Could not bind to keypad port %1").arg(m_port));
    connect(m_socket, &QUdpSocket::readyRead, this, &KeypadConfigDialog::readPendingKeypadDatagrams);
}

KeypadConfigDialog::~KeypadConfigDialog()
{
    delete ui;
}

void KeypadConfigDialog::buildForm()
{
    setObjectName(QStringLiteral("KeypadConfigDialog"));
    setWindowTitle(tr("Configure Ruvela Keypad"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);

    ui->m_networkCombo = new QComboBox(this);
    ui->m_networkCombo->setObjectName(QStringLiteral("m_networkCombo"));
    ui->m_networkCombo->setMinimumWidth(280);
    grid->addWidget(new QLabel(tr("Network Interface:"), this), 0, 0);
    grid->addWidget(ui->m_networkCombo, 0, 1);
    ui->m_discoverButton = new QPushButton(tr("Discover Keypads"), this);
    ui->m_discoverButton->setObjectName(QStringLiteral("m_discoverButton"));
    ui->m_discoverButton->setAutoDefault(false);
    grid->addWidget(ui->m_discoverButton, 1, 1);

    ui->m_keypadCombo = new QComboBox(this);
    ui->m_keypadCombo->setObjectName(QStringLiteral("m_keypadCombo"));
    grid->addWidget(new QLabel(tr("Select Keypad:"), this), 2, 0);
    grid->addWidget(ui->m_keypadCombo, 2, 1);
    ui->m_oldIP_label = new QLabel(this);
    ui->m_oldIP_label->setObjectName(QStringLiteral("m_oldIP_label"));
    grid->addWidget(new QLabel(tr("Current IP Address:"), this), 3, 0);
    grid->addWidget(ui->m_oldIP_label, 3, 1);
    ui->m_newIPEdit = new QLineEdit(this);
    ui->m_newIPEdit->setObjectName(QStringLiteral("m_newIPEdit"));
    grid->addWidget(new QLabel(tr("New IP Address:"), this), 4, 0);
    grid->addWidget(ui->m_newIPEdit, 4, 1);
    ui->m_programButton = new QPushButton(tr("Change IP Address"), this);
    ui->m_programButton->setObjectName(QStringLiteral("m_programButton"));
    ui->m_programButton->setAutoDefault(false);
    grid->addWidget(ui->m_programButton, 5, 1);

    ui->statusLabel = new QLabel(this);
    ui->statusLabel->setObjectName(QStringLiteral("statusLabel"));
    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    ui->statusLabel->setFont(small);
    ui->statusLabel->setMinimumHeight(2 * QFontMetrics(small).lineSpacing());
    top->addWidget(ui->statusLabel);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);

    QMetaObject::connectSlotsByName(this);
}

void KeypadConfigDialog::updateInterfaceList()
{
    m_interfaces.clear();
    ui->m_networkCombo->clear();
    for (const EthernetInterface& e : DiscoveryAgent::interfaceEntries()) {
        if (e.broadcast.isNull() || e.ip == QHostAddress(QHostAddress::LocalHost))
            continue;
        m_interfaces.append(e);
        ui->m_networkCombo->addItem(
            QStringLiteral("%1 (%2 / %3)").arg(e.humanReadableName, e.ip.toString(), e.netmask.toString()));
    }
}

EthernetInterface KeypadConfigDialog::getInterface() const
{
    const int i = ui->m_networkCombo->currentIndex();
    return i >= 0 && i < m_interfaces.size() ? m_interfaces.at(i) : EthernetInterface();
}

QHostAddress KeypadConfigDialog::getBroadcastAddress() const
{
    return getInterface().broadcast;
}

QHostAddress KeypadConfigDialog::getInterfaceAddress() const
{
    return getInterface().ip;
}

KeypadInfo* KeypadConfigDialog::getSelectedKeypad() const
{
    const int i = ui->m_keypadCombo->currentIndex();
    return i >= 0 && size_t(i) < m_keypads.size() ? m_keypads[size_t(i)].get() : nullptr;
}

QString KeypadConfigDialog::getIPString() const
{
    return ui->m_oldIP_label->text();
}

quint32 KeypadConfigDialog::getSNfromIPString(const QString& ip) const
{
    const QHostAddress address(ip);
    quint32 sn = 0;
    for (const auto& k : m_keypads)
        if (k->ip == address)
            sn = k->sn;
    return sn;
}

void KeypadConfigDialog::clearKeypadInfo()
{
    ui->m_keypadCombo->clear();
    m_keypads.clear();
}

void KeypadConfigDialog::clearStatus()
{
    ui->statusLabel->clear();
}

QByteArray KeypadConfigDialog::request(quint16 command, int size)
{
    QByteArray d(size, '\0');
    qToLittleEndian(s_magic, d.data());
    qToLittleEndian(s_version, d.data() + 4);
    qToLittleEndian(command, d.data() + 6);
    qToLittleEndian(m_sequence++, d.data() + 8);
    return d;
}

bool KeypadConfigDialog::sendDatagram(const QHostAddress& destination, const QByteArray& datagram)
{
    const qint64 written = m_socket->writeDatagram(datagram, destination, m_port);
    if (written == datagram.size())
        return true;
    Prompts::warning(this, s_title,
                     tr("Write to %1\nonly sent %2 of %3 bytes")
                         .arg(destination.toString())
                         .arg(std::max<qint64>(written, 0))
                         .arg(datagram.size()));
    return false;
}

void KeypadConfigDialog::on_m_discoverButton_clicked()
{
    static const char* const fn = "void KeypadConfigDialog::on_m_discoverButton_clicked()";
    KXDebug(100, fn) << "Discovering keypads";
    clearKeypadInfo();
    const QHostAddress broadcast = getBroadcastAddress();
    if (broadcast.isNull()) {
        Prompts::warning(this, s_title, tr("No network interface selected"));
        return;
    }
    sendDatagram(broadcast, request(s_discoverRequest, s_discoverRequestSize));
}

void KeypadConfigDialog::rejectDatagram(const QString& text)
{
    static const char* const fn = "void KeypadConfigDialog::readPendingKeypadDatagrams()";
    KXDebug(100, fn) << text;
    setColor(ui->statusLabel, Qt::red);
    ui->statusLabel->setText(text);
}

// Takes every datagram queued: the notification comes again only for new
// data, so one left behind would wait for the next keypad to speak. A bad
// datagram is reported on the status line, never in a box, so that no host of
// the network can stack boxes on the user.
void KeypadConfigDialog::readPendingKeypadDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray d(std::max<qint64>(size, 0), '\0');
        QHostAddress sender;
        const qint64 got = m_socket->readDatagram(d.data(), d.size(), &sender);
        if (got < 0)
            break;
        d.truncate(got);
        const QString from = sender.toString();

        if (sender.isEqual(getInterfaceAddress(), QHostAddress::ConvertV4MappedToIPv4))
            continue;
        if (d.size() < s_headerSize) {
            rejectDatagram(tr("Datagram too small: %1\nFrom IP = %2").arg(d.size()).arg(from));
            continue;
        }
        const quint32 magic = qFromLittleEndian<quint32>(d.constData());
        if (magic != s_magic) {
            rejectDatagram(tr("Invalid magic number %1\nFrom IP = %2").arg(hex(magic, 8), from));
            continue;
        }
        const quint16 version = qFromLittleEndian<quint16>(d.constData() + 4);
        if (version != s_version) {
            rejectDatagram(tr("Invalid version %1\nFrom IP = %2").arg(version).arg(from));
            continue;
        }
        const quint16 command = qFromLittleEndian<quint16>(d.constData() + 6);
        switch (command) {
        case s_discoverRequest:
        case s_ignoredMessage:
            break;
        case s_discoverReply:
            processDiscoverReplyPacket(d, sender);
            break;
        case s_statusMessage:
            processKeypadStatusPacket(d, sender);
            break;
        default:
            rejectDatagram(tr("Unrecognized command: %1\nFrom IP = %2").arg(hex(command, 4), from));
            break;
        }
    }
}

void KeypadConfigDialog::processDiscoverReplyPacket(const QByteArray& datagram, const QHostAddress& sender)
{
    static const char* const fn = "void KeypadConfigDialog::processDiscoverReplyPacket(const QByteArray&, const QHostAddress&)";
    if (datagram.size() < s_discoverReplySize) {
        KXDebug(100, fn) << "Discover reply too short:" << int(datagram.size()) << "bytes from" << sender.toString();
        return;
    }
    const quint32 ip = qFromBigEndian<quint32>(datagram.constData() + 12);
    // The set-address request goes to the address a reply claims: only the
    // keypad that holds that address may claim it.
    if (ip != ipv4Of(sender)) {
        KXDebug(100, fn) << "Discover reply from" << sender.toString() << "claims another address:"
                         << QHostAddress(ip).toString();
        return;
    }
    auto info = std::make_unique<KeypadInfo>();
    info->sn = qFromLittleEndian<quint32>(datagram.constData() + 24);
    info->ip = QHostAddress(ip);
    info->mac = datagram.mid(16, 6);
    const QString text = QStringLiteral("IP: %1 (SN: %2)").arg(info->ip.toString(), hex(info->sn, 8));
    KXDebug(100, fn) << "Discovered" << text;
    m_keypads.push_back(std::move(info));
    ui->m_keypadCombo->addItem(text);
}

void KeypadConfigDialog::processKeypadStatusPacket(const QByteArray& datagram, const QHostAddress& sender)
{
    static const char* const fn = "void KeypadConfigDialog::processKeypadStatusPacket(const QByteArray&, const QHostAddress&)";
    if (datagram.size() < s_statusMessageSize) {
        KXDebug(100, fn) << "Status message too short:" << int(datagram.size()) << "bytes from" << sender.toString();
        return;
    }
    const quint32 sn = qFromLittleEndian<quint32>(datagram.constData() + 16);
    const quint8 show = quint8(datagram.at(12));
    const quint8 button = quint8(datagram.at(13));
    setColor(ui->statusLabel, Qt::black);
    ui->statusLabel->setText(tr("Status message from keypad %1\nIP = %2  Button = %3  Show = %4")
                                 .arg(hex(sn, 8), sender.toString())
                                 .arg(button)
                                 .arg(show));
    KXClock::current()->singleShot(s_statusClearMs, this, [this] { clearStatus(); });
}

void KeypadConfigDialog::on_m_keypadCombo_currentIndexChanged(int index)
{
    const KeypadInfo* k = index >= 0 && size_t(index) < m_keypads.size() ? m_keypads[size_t(index)].get() : nullptr;
    ui->m_oldIP_label->setText(k ? k->ip.toString() : QString());
    ui->m_newIPEdit->clear();
}

void KeypadConfigDialog::on_m_networkCombo_currentIndexChanged(int)
{
    clearKeypadInfo();
}

void KeypadConfigDialog::on_m_programButton_clicked()
{
    static const char* const fn = "void KeypadConfigDialog::on_m_programButton_clicked()";
    KeypadInfo* k = getSelectedKeypad();
    if (!k) {
        Prompts::warning(this, s_title, tr("No keypad selected"));
        return;
    }
    const QString text = ui->m_newIPEdit->text();
    if (text.isEmpty()) {
        Prompts::warning(this, s_title, tr("New IP address must be specified"));
        return;
    }
    const QHostAddress newIp(text);
    if (newIp.isNull()) {
        Prompts::warning(this, s_title, tr("Invalid new IP address \"%1\"").arg(text));
        return;
    }
    const EthernetInterface entry = getInterface();
    if ((ipv4Of(entry.ip) >> 24) != (ipv4Of(k->ip) >> 24)) {
        Prompts::warning(this, tr("IP Range Mismatch"),
                         tr("This keypad's IP address (%1) is outside the range of the computer's subnet (%2, %3), "
                            "so Fieldwright cannot send commands to it. You must change your computer's IP address "
                            "to be in the same range as the keypad.")
                             .arg(k->ip.toString(), entry.ip.toString(), entry.netmask.toString()));
        return;
    }

    QByteArray d = request(s_setAddressRequest, s_setAddressRequestSize);
    qToLittleEndian(guardWord(), d.data() + 12);
    d.replace(16, 6, k->mac.left(6).leftJustified(6, '\0'));
    qToBigEndian(ipv4Of(newIp), d.data() + 24);

    const QString sn = hex(k->sn, 8);
    const QString shown = QHostAddress(ipv4Of(newIp)).toString();
    PromptRequest question;
    question.icon = QMessageBox::Question;
    question.title = s_title;
    question.text = tr("Are you sure you want to set the IP address for keypad %1 to %2?").arg(sn, shown);
    question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // The sequence number is spent even when the user stops here.
    if (Prompts::instance().ask(this, question) != QMessageBox::Ok)
        return;
    KXDebug(100, fn) << QStringLiteral("Setting IP address of %1 to %2").arg(sn, shown);
    sendDatagram(k->ip, d);
    clearKeypadInfo();
}
