/*
 * Collects the name and network for the gateway chosen earlier and leaves them in the shared
 * globals for the program page. Whether a name is asked for depends on the chosen gateway's
 * firmware version: zero hides the name field and skips its checks. The edit slots emit
 * completeChanged so that the wizard asks isComplete again, and validatePage publishes the values
 * once they are accepted.
 */
#include "awidentifypage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "awglobals.h"
#include "gateway.h"

AWIdentifyPage::AWIdentifyPage(RVModel* model, QList<QString> nwids, QWidget* parent)
    : QWizardPage(parent), m_model(model), m_nwids(std::move(nwids))
{
    setObjectName(QStringLiteral("AWIdentifyPage"));
    setTitle(tr("Identify Lighting Gateway"));
    auto* form = new QFormLayout(this);
    _newGWName_label = new QLabel(tr("Name:"), this);
    _newGWName_label->setObjectName(QStringLiteral("_newGWName_label"));
    newGWName_lineEdit = new QLineEdit(this);
    newGWName_lineEdit->setObjectName(QStringLiteral("newGWName_lineEdit"));
    form->addRow(_newGWName_label, newGWName_lineEdit);
    _newGWNetwork_label = new QLabel(tr("Network:"), this);
    _newGWNetwork_label->setObjectName(QStringLiteral("_newGWNetwork_label"));
    newGWNetwork_comboBox = new QComboBox(this);
    newGWNetwork_comboBox->setObjectName(QStringLiteral("newGWNetwork_comboBox"));
    form->addRow(_newGWNetwork_label, newGWNetwork_comboBox);
    assigngateway::fillNetworkList(newGWNetwork_comboBox, m_nwids);
    // Slots are matched by object name, so the child widgets must be named before this call.
    QMetaObject::connectSlotsByName(this);
}

// The accepted values end with the page, so a later wizard does not start with them.
AWIdentifyPage::~AWIdentifyPage()
{
    g_aw_new_Gateway_name = QString();
    g_aw_new_Gateway_networkID = QStringLiteral(" ");
}

// Zero stands both for no chosen gateway and for a gateway whose version is zero.
quint64 AWIdentifyPage::chosenFirmware() const
{
    return g_aw_Gateway ? g_aw_Gateway->m_fwVersion : 0;
}

void AWIdentifyPage::initializePage()
{
    setPixmap(QWizard::LogoPixmap, QPixmap(assigngateway::pictureFor(g_aw_Gateway)));
    // A nonzero version implies a non-null g_aw_Gateway, which the getName() call below relies on.
    const bool named = chosenFirmware() != 0;
    if (named) {
        setSubTitle(tr("Specify a name and Network for this Lighting Gateway."));
        newGWName_lineEdit->setText(g_aw_Gateway->getName());
    } else {
        setSubTitle(tr("Specify a Network for this Lighting Gateway."));
    }
    _newGWName_label->setVisible(named);
    newGWName_lineEdit->setVisible(named);
    // Going back to the prompt makes isComplete false until a network is picked again.
    newGWNetwork_comboBox->setCurrentIndex(0);
}

bool AWIdentifyPage::isComplete() const
{
    if (chosenFirmware() != 0 && newGWName_lineEdit->text().isEmpty())
        return false;
    return assigngateway::networkChosen(newGWNetwork_comboBox);
}

bool AWIdentifyPage::isDuplicate(QString name)
{
    // The chosen gateway's own serial is passed so that its existing record does not count as a
    // duplicate.
    return assigngateway::isDuplicateName(this, m_model, name, g_aw_Gateway ? g_aw_Gateway->getSN() : 0);
}

bool AWIdentifyPage::validatePage()
{
    // Both values are cleared first, so a refused name leaves nothing accepted; with firmware zero
    // the name stays null.
    g_aw_new_Gateway_name = QString();
    g_aw_new_Gateway_networkID = QStringLiteral(" ");
    if (chosenFirmware() != 0) {
        const QString name = newGWName_lineEdit->text().trimmed();
        if (assigngateway::illegalName(this, name) || isDuplicate(name))
            return false;
        g_aw_new_Gateway_name = name;
    }
    g_aw_new_Gateway_networkID = newGWNetwork_comboBox->currentText();
    return true;
}

void AWIdentifyPage::on_newGWName_lineEdit_textEdited(const QString&)
{
    emit completeChanged();
}

void AWIdentifyPage::on_newGWNetwork_comboBox_activated(int)
{
    emit completeChanged();
}
