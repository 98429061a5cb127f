/*
 * Builds the form in code and copies each edit straight into the caller's string, so nothing has
 * to be read back after the run. A cancelled run therefore leaves the typed text there too.
 */
#include "roomnamedialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RoomNameDialog::RoomNameDialog(QString& name, QWidget* parent) : QDialog(parent), ui(new Form), m_name(name)
{
    setObjectName(QStringLiteral("RoomNameDialog"));
    auto* layout = new QVBoxLayout(this);
    ui->roomName_lineEdit = new QLineEdit(this);
    ui->roomName_lineEdit->setObjectName(QStringLiteral("roomName_lineEdit"));
    ui->roomName_lineEdit->setMaxLength(s_maxNameLength);
    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(ui->roomName_lineEdit);
    layout->addWidget(ui->buttonBox);
    resize(400, 74);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Finds the text slot by the line edit's object name, so the child must already exist and be
    // named exactly as in the slot.
    QMetaObject::connectSlotsByName(this);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Enter a name"));
    // The edit starts empty whatever the caller's string holds, so OK waits for typing.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

RoomNameDialog::~RoomNameDialog()
{
    delete ui;
}

void RoomNameDialog::on_roomName_lineEdit_textEdited(const QString& text)
{
    m_name = text;
    // The room list's own last entry is not a name.
    if (m_name.contains(QLatin1String("Create new Room"), Qt::CaseInsensitive))
        m_name.clear();
    // Tested after the clearing above: "create new room 2" disables OK just as empty text does.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!m_name.isEmpty());
}
