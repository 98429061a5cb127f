#include "updatedriversdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

UpdateDriversDialog::UpdateDriversDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateDriversDialog"));
    resize(430, 159);
    setWindowTitle(tr("USB Wireless Drivers"));

    auto* layout = new QVBoxLayout(this);
    m_outOfDate = new QLabel(tr("It looks like your driver for the USB Wireless Adapter is out of date.  Would you "
                                "like to download the latest version now?"),
                             this);
    m_outOfDate->setObjectName(QStringLiteral("outofdate_label"));
    m_outOfDate->setWordWrap(true);
    layout->addWidget(m_outOfDate);
    m_missing = new QLabel(
        tr("The driver for the USB Wireless Adapter was not found.  Would you like to install it now?"), this);
    m_missing->setObjectName(QStringLiteral("missing_label"));
    m_missing->setWordWrap(true);
    layout->addWidget(m_missing);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_dontShowAgain = new QCheckBox(tr("Don't ask me again for this version"), this);
    m_dontShowAgain->setObjectName(QStringLiteral("dontshowagain_checkBox"));
    layout->addWidget(m_dontShowAgain);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);

    // Return without a choice answers No.
    QPushButton* yes = m_buttons->button(QDialogButtonBox::Yes);
    yes->setAutoDefault(false);
    yes->setDefault(false);
    m_buttons->button(QDialogButtonBox::No)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

UpdateDriversDialog::~UpdateDriversDialog() = default;

void UpdateDriversDialog::setMode(int mode)
{
    m_outOfDate->hide();
    m_missing->hide();
    if (mode == 1)
        m_outOfDate->show();
    else if (mode == 2)
        m_missing->show();
}

bool UpdateDriversDialog::dontShowAgainCheckboxState() const
{
    return m_dontShowAgain->isChecked();
}
