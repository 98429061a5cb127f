#include "keypaddialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include "keypad.h"
#include "keypadconfigdialog.h"
#include "kxdebug.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

}  // namespace

KeypadDialog::KeypadDialog(RVModel* model, Keypad* keypad, bool isNew, const QPointF& position, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_keypad(model, keypad), m_isNew(isNew), m_position(position)
{
    buildForm();
    setWindowTitle(isNew ? tr("New Keypad") : tr("Edit Keypad"));
    if (isNew) {
        ui->name_lineEdit->setText(tr("Keypad"));
        return;
    }
    ui->name_lineEdit->setText(keypad->m_name);
    ui->type_label->setText(keypad->m_typeName);
    ui->model_label->setText(keypad->m_modelName);
    ui->serialNumber_lineEdit->setText(QString::number(keypad->m_sn, 16));
    ui->ipAddress_lineEdit->setText(keypad->m_ipAddress);
    ui->description_textEdit->setPlainText(keypad->m_description);
    m_openName = getName();
    m_openSn = getSerialNumber();
    m_openIp = getIPAddress();
    m_openDescription = getDescription();
}

KeypadDialog::~KeypadDialog()
{
    delete ui;
}

void KeypadDialog::buildForm()
{
    setObjectName(QStringLiteral("KeypadDialog"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    int row = 0;
    auto addRow = [&](const QString& label, QWidget* field, Qt::Alignment align = Qt::AlignVCenter) {
        grid->addWidget(new QLabel(label, this), row, 0, align);
        grid->addWidget(field, row, 1);
        ++row;
    };

    ui->name_lineEdit = new QLineEdit(this);
    ui->name_lineEdit->setObjectName(QStringLiteral("name_lineEdit"));
    ui->name_lineEdit->setMaxLength(s_maxNameLength);
    addRow(tr("Name:"), ui->name_lineEdit);

    QString type;
    QString model;
    Keypad::getSupportedTypeName(type);
    Keypad::getSupportedModelName(model);
    ui->type_label = new QLabel(type, this);
    ui->type_label->setObjectName(QStringLiteral("type_label"));
    addRow(tr("Type:"), ui->type_label);
    ui->model_label = new QLabel(model, this);
    ui->model_label->setObjectName(QStringLiteral("model_label"));
    addRow(tr("Model:"), ui->model_label);

    auto* snRow = new QWidget(this);
    auto* snLayout = new QHBoxLayout(snRow);
    snLayout->setContentsMargins(0, 0, 0, 0);
    ui->serialNumber_lineEdit = new QLineEdit(snRow);
    ui->serialNumber_lineEdit->setObjectName(QStringLiteral("serialNumber_lineEdit"));
    ui->discover_pushButton = new QPushButton(tr("Discover..."), snRow);
    ui->discover_pushButton->setObjectName(QStringLiteral("discover_pushButton"));
    ui->discover_pushButton->setAutoDefault(false);
    snLayout->addWidget(ui->serialNumber_lineEdit);
    snLayout->addWidget(ui->discover_pushButton);
    addRow(tr("Serial Number:"), snRow);

    ui->ipAddress_lineEdit = new QLineEdit(this);
    ui->ipAddress_lineEdit->setObjectName(QStringLiteral("ipAddress_lineEdit"));
    addRow(tr("IP Address:"), ui->ipAddress_lineEdit);

    ui->description_textEdit = new QTextEdit(this);
    ui->description_textEdit->setObjectName(QStringLiteral("description_textEdit"));
    ui->description_textEdit->setAcceptRichText(false);
    ui->description_textEdit->setMinimumWidth(300);
    ui->description_textEdit->setFixedHeight(90);
    addRow(tr("Description:"), ui->description_textEdit, Qt::AlignTop);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // OK reaches only the acceptance handler, so that bad input keeps the dialog open.
    QMetaObject::connectSlotsByName(this);
}

QString KeypadDialog::getName() const { return ui->name_lineEdit->text(); }
QString KeypadDialog::getSerialNumber() const { return ui->serialNumber_lineEdit->text(); }
QString KeypadDialog::getIPAddress() const { return ui->ipAddress_lineEdit->text(); }
QString KeypadDialog::getDescription() const { return ui->description_textEdit->toPlainText(); }
QString KeypadDialog::getType() const { return ui->type_label->text(); }
QString KeypadDialog::getModel() const { return ui->model_label->text(); }

bool KeypadDialog::parseSerialNumber(const QString& text, quint32& sn)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    if (!ok)
        return false;
    // More digits than 32 bits hold would be cut short without a word.
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    if (digits.size() > s_maxSerialDigits || value > 0xFFFFFFFFull)
        return false;
    sn = quint32(value);
    return true;
}

void KeypadDialog::on_buttonBox_accepted()
{
    static const char* const fn = "void KeypadDialog::on_buttonBox_accepted()";
    static const QRegularExpression ipPattern(QStringLiteral(
        "^([1-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])(\\.([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])){3}$"));
    // Each box below returns: nothing runs events between this look-up and the writes.
    Keypad* keypad = m_keypad.get();
    if (!keypad) {
        tellHeldRecordGone(this, heldRecordGoneText(tr("keypad")));
        reject();
        return;
    }
    const QString ip = getIPAddress();
    if (!ipPattern.match(ip).hasMatch()) {
        Prompts::warning(this, tr("Invalid IP Address"), tr("Please enter a valid IP address."));
        return;
    }
    quint32 sn = 0;
    if (!parseSerialNumber(getSerialNumber(), sn)) {
        Prompts::warning(this, tr("Invalid Serial Number"), tr("Please enter a valid serial number."));
        return;
    }
    // A new keypad is in the map already with its first values: every match counts.
    const auto other = [this, keypad](Keypad* found) { return found && (m_isNew || found != keypad); };
    if (other(m_model->getKeypadBySN(sn))) {
        Prompts::warning(this, tr("Duplicate Serial Number"),
                         tr("A keypad with this serial number already exists. Please enter a valid serial number."));
        return;
    }
    if (other(m_model->getKeypadByIP(ip))) {
        Prompts::warning(this, tr("Duplicate IP Address"),
                         tr("A keypad with this IP address (%1) already exists. Please enter a unique IP address.")
                             .arg(ip));
        return;
    }
    const QString description = getDescription();
    if (description.size() > s_maxDescriptionLength) {
        Prompts::warning(this, tr("Description Too Long"),
                         tr("This description has %1 characters; the maximum is 256 letters.").arg(description.size()));
        return;
    }

    // A new keypad takes the whole form; an edited one what the user changed.
    if (m_isNew || getName() != m_openName)
        keypad->m_name = getName();
    if (m_isNew) {
        keypad->m_typeName = getType();
        keypad->m_modelName = getModel();
    }
    if (m_isNew || getSerialNumber() != m_openSn)
        keypad->m_sn = sn;
    if (m_isNew || ip != m_openIp)
        keypad->m_ipAddress = ip;
    if (m_isNew || description != m_openDescription)
        keypad->m_description = description;
    KXDebug(100, fn) << QStringLiteral("Keypad %1 set to:").arg(hex8(keypad->m_sn)) << keypad->m_name
                     << keypad->m_typeName << keypad->m_modelName << keypad->m_ipAddress << keypad->m_description;
    accept();
}

void KeypadDialog::on_discover_pushButton_pressed()
{
    static const char* const fn = "void KeypadDialog::on_discover_pushButton_pressed()";
    KXDebug(100, fn) << "========== UI: Discover Keypad dialog ==========";
    KeypadConfigDialog dialog(this);
    const int result = dialog.exec();
    KXDebug(100, fn) << "========== UI: Discover Keypad dialog closed ==========\n";
    if (result != QDialog::Accepted)
        return;
    const QString ip = dialog.getIPString();
    const quint32 sn = dialog.getSNfromIPString(ip);
    if (ip.isEmpty() || sn == 0)
        return;
    ui->ipAddress_lineEdit->setText(ip);
    ui->serialNumber_lineEdit->setText(hex8(sn));
}
