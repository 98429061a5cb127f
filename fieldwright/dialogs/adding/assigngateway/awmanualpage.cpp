/*
 * Builds a gateway record from typed details and puts it in the map when the page is validated.
 * The name, the serial and any record that already has this serial are dealt with first, before a
 * new record is made. An old record is held in a TakenGateway while its successor is added, and
 * dropped once that has worked. The network is then pointed at the new record and sigMapChanged is
 * emitted.
 */
#include "awmanualpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>

#include "awglobals.h"
#include "dialoghost.h"
#include "gateway_ether.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mapitem.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "takengateway.h"

namespace {

// One row of the type list: ember picks which class the record is made from, prodCode is stored in
// the record and logLine goes to the debug log.
struct GatewayKind
{
    const char* text;
    bool ember;
    quint64 prodCode;
    const char* logLine;
};
// The rows fill the type combo in this order and validatePage uses the combo's index to find the
// row again, so the two must stay in step.
const GatewayKind s_kinds[] = {
    {QT_TRANSLATE_NOOP("AWManualPage", "Lighting Portal 7 (Item: KXPT7)"), true, 48630,
     "Created new TCPEmberGateway (type 3: PT7)"},
    {QT_TRANSLATE_NOOP("AWManualPage", "Lighting Portal 6 (Item: 48612 or KXPT6)"), true, 48612,
     "Created new TCPEmberGateway (type 2)"},
    {QT_TRANSLATE_NOOP("AWManualPage", "Lighting Gateway (Item: 48610)"), false, 48610,
     "Created new Gateway_Ether (type 1)"},
};

// The serial of the field's trimmed text: 7 or 8 hexadecimal digits, or a label's first 8.
bool readSerial(const QString& text, quint64& sn)
{
    // Seven digits are read as they stand: "1a2b3c4" gives 0x1a2b3c4.
    static const QRegularExpression plain(QStringLiteral("^[\\dA-F]{7,8}$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // A label is 8 hexadecimal digits, a separator, any text, another separator and two digits,
    // with anything after. A separator is a character other than an ASCII letter, a digit, white
    // space or a colon. "0012ABCD-X-05" matches, and its first group gives the serial 0x12abcd.
    static const QRegularExpression label(
        QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"));
    // Stays false when neither pattern matches, and sn is then left untouched.
    bool ok = false;
    if (plain.match(text).hasMatch())
        sn = text.toULongLong(&ok, 16);
    else if (const QRegularExpressionMatch m = label.match(text); m.hasMatch())
        sn = m.captured(1).toULongLong(&ok, 16);
    return ok;
}

}  // namespace

AWManualPage::AWManualPage(RVModel* model, QList<QString> nwids, QWidget* parent)
    : QWizardPage(parent), m_model(model), m_nwids(std::move(nwids))
{
    setObjectName(QStringLiteral("AWManualPage"));
    setTitle(tr("Manually Add Lighting Gateway"));
    setSubTitle(tr("Specify the details of this Lighting Gateway."));
    auto* grid = new QGridLayout(this);
    const auto label = [this, grid](QLabel*& l, const char* name, const QString& text, int row) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 0);
    };
    label(_newGWName_label, "_newGWName_label", tr("Name:"), 0);
    newGWName_lineEdit = new QLineEdit(tr("Lighting Gateway"), this);
    newGWName_lineEdit->setObjectName(QStringLiteral("newGWName_lineEdit"));
    grid->addWidget(newGWName_lineEdit, 0, 1);
    label(_newGWNetwork_label, "_newGWNetwork_label", tr("Network:"), 1);
    newGWNetwork_comboBox = new QComboBox(this);
    newGWNetwork_comboBox->setObjectName(QStringLiteral("newGWNetwork_comboBox"));
    newGWNetwork_comboBox->setMaximumWidth(150);
    grid->addWidget(newGWNetwork_comboBox, 1, 1, Qt::AlignLeft);
    grid->setRowMinimumHeight(2, 8);
    label(_newGWSerial_label, "_newGWSerial_label", tr("Serial Number:"), 3);
    newGWSerial_lineEdit = new QLineEdit(this);
    newGWSerial_lineEdit->setObjectName(QStringLiteral("newGWSerial_lineEdit"));
    grid->addWidget(newGWSerial_lineEdit, 3, 1);
    grid->setRowMinimumHeight(4, 8);
    label(_newGWType_label, "_newGWType_label", tr("Type:"), 5);
    newGWType_comboBox = new QComboBox(this);
    newGWType_comboBox->setObjectName(QStringLiteral("newGWType_comboBox"));
    for (const GatewayKind& k : s_kinds)
        newGWType_comboBox->addItem(tr(k.text));
    grid->addWidget(newGWType_comboBox, 5, 1);
    grid->setRowStretch(6, 1);
    setTabOrder(newGWName_lineEdit, newGWNetwork_comboBox);
    setTabOrder(newGWNetwork_comboBox, newGWSerial_lineEdit);
    setTabOrder(newGWSerial_lineEdit, newGWType_comboBox);
    assigngateway::fillNetworkList(newGWNetwork_comboBox, m_nwids);
    // Needs the object names set above. As the combos are filled before it, their first index
    // changes do not reach the slots.
    QMetaObject::connectSlotsByName(this);
}

// Just the network goes back to its prompt; the typed name, serial and type stay when the page is
// entered again.
void AWManualPage::initializePage()
{
    newGWNetwork_comboBox->setCurrentIndex(0);
}

bool AWManualPage::isComplete() const
{
    // The serial is tested for presence here; its format is judged in validatePage, where a
    // warning can be shown.
    return !newGWName_lineEdit->text().isEmpty() && assigngateway::networkChosen(newGWNetwork_comboBox) &&
           !newGWSerial_lineEdit->text().isEmpty();
}

bool AWManualPage::isDuplicate(QString name)
{
    bool ok = false;
    quint64 reference = newGWSerial_lineEdit->text().toULongLong(&ok, 16);
    if (!ok)
        reference = 0;
    return assigngateway::isDuplicateName(this, m_model, name, reference);
}

// Returning false keeps the wizard on this page. The checks that need nothing but the typed text
// and the map's names come first, so a refusal there has changed nothing.
bool AWManualPage::validatePage()
{
    const QString name = newGWName_lineEdit->text().trimmed();
    if (assigngateway::illegalName(this, name) || isDuplicate(name))
        return false;

    const QString serialText = newGWSerial_lineEdit->text().trimmed();
    quint64 sn = 0;
    if (!readSerial(serialText, sn)) {
        Prompts::warning(this, tr("Illegal Serial Number"), tr("\"%1\" is not a valid serial number").arg(serialText));
        return false;
    }

    // A record of the same serial leaves the map only once the new one is in.
    TakenGateway old;
    // Reassigning needs an explicit OK, with Cancel as the default button.
    if (Gateway* existing = m_model->getGatewayBySN(sn)) {
        const auto answer = Prompts::warning(
            this, tr("Gateway Already Assigned"),
            tr("This Lighting Gateway is already assigned in your map:\n    Serial Number: %1\n          Network: "
               "%2\n\nAre you sure you want to reassign it?")
                .arg(assigngateway::hex8(sn), existing->getNetworkID()),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        // The old record is taken out after OK alone, since || skips take() for any other answer.
        if (answer != QMessageBox::Ok || !old.take(m_model, existing))
            return false;
    }

    // The index is held within the table: -1, for no current item, becomes 0, and with three rows
    // the highest is 2.
    const int kindIndex = qBound(0, newGWType_comboBox->currentIndex(), int(std::size(s_kinds)) - 1);
    const GatewayKind& kind = s_kinds[kindIndex];
    Gateway* record = kind.ember ? kxServices().makeEmberGateway(QString(), 26) : new Gateway_Ether(QString());
    if (!record)
        return false;
    // Both portal kinds come from the same factory call, so this code is what tells their records
    // apart: 48630 for the first row and 48612 for the second.
    record->m_prodCode = kind.prodCode;
    KXDebug(1, Q_FUNC_INFO) << kind.logLine;

    const QDateTime now = KXClock::current()->currentDateTime();
    record->m_dhcp = true;
    record->m_address = QString();
    record->m_name = name;
    record->m_networkId = newGWNetwork_comboBox->currentText();
    record->m_sn = sn;
    // No gateway was contacted, so there is no firmware version to record, just as the address
    // above is left empty.
    record->m_fwVersion = 0;
    record->setProperty("note", tr("Added manually on %1 at %2")
                                    .arg(now.date().toString(Qt::TextDate), now.time().toString(Qt::TextDate)));
    KXDebug(1, Q_FUNC_INFO) << "Adding GW" << record->m_name << record->m_networkId
                            << QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));

    // Without a main window the record is placed at (0, 0), the default of QPointF.
    QPointF at;
    if (m_mainWindow)
        m_mainWindow->getCrosshairPos(at);
    record->setPosition(at);
    // A record may have no map item; where there is one, its last position is brought in line with
    // the place just set.
    if (MapItem* item = record->mapItem())
        item->lastPos = item->pos();
    if (m_mainWindow)
        m_mainWindow->moveToNextCrosshairPos(at, 1);

    // When the model refuses the record it still belongs to this method, which must delete it.
    if (!m_model->addGateway(record)) {
        delete record;
        return false;  // the old record goes back
    }
    // From here on the new record stands in for the old one, so the old one is given up for good.
    old.drop();
    // The network refers to its gateway by uuid, so it has to be told the new record's.
    if (RVNetwork* network = m_model->getRVNetworkByNwid(record->m_networkId))
        network->m_gatewayUuid = record->m_uuid;
    emit sigMapChanged();
    return true;
}

void AWManualPage::on_newGWName_lineEdit_textEdited(const QString&)
{
    emit completeChanged();
}

void AWManualPage::on_newGWSerial_lineEdit_textEdited(const QString&)
{
    emit completeChanged();
}

void AWManualPage::on_newGWNetwork_comboBox_activated(int)
{
    emit completeChanged();
}

void AWManualPage::on_newGWType_comboBox_currentIndexChanged(int index)
{
    setPixmap(QWizard::LogoPixmap,
              QPixmap(index == 0 ? QStringLiteral(":/Icons/portal6.png") : QStringLiteral(":/Icons/portal5.png")));
}
