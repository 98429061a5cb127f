/*
 * Puts a record of the chosen gateway into the map, then writes its name to the device on a
 * worker. Finish makes validatePage call program(), which changes the map and starts the write,
 * while validatePage answers false to keep the wizard open. When the write ends, programmed()
 * either drops the old record and accepts the wizard, or removes the new record and puts the old
 * one back. Until then m_pending holds what an undo needs, and a closing wizard or a destroyed
 * page uses it through undoPending().
 */
#include "awprogrampage.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWizard>

#include "awglobals.h"
#include "closework.h"
#include "dialoghost.h"
#include "gateway_ether.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "kxworker.h"
#include "mapitem.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "takengateway.h"

// A program under way: the old record of the serial taken out, the new one in the map.
struct AWProgramPage::Pending
{
    TakenGateway old;
    // Kept as an id, not a pointer, since the model owns the record by then and deletes it by
    // uuid.
    QUuid record;
};

AWProgramPage::AWProgramPage(RVModel* model, QWidget* parent) : QWizardPage(parent), m_model(model)
{
    setObjectName(QStringLiteral("AWProgramPage"));
    setTitle(tr("Program Gateway"));
    setSubTitle(tr("Apply your changes to the attached Gateway."));
    setFinalPage(true);
    auto* top = new QVBoxLayout(this);
    _fixed_label =
        new QLabel(tr("Click the Finish button to assign these settings to the attached Lighting Gateway:"), this);
    _fixed_label->setObjectName(QStringLiteral("_fixed_label"));
    _fixed_label->setWordWrap(true);
    top->addWidget(_fixed_label);
    _pmu_widget = new QWidget(this);
    _pmu_widget->setObjectName(QStringLiteral("_pmu_widget"));
    auto* grid = new QGridLayout(_pmu_widget);
    const auto label = [this](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, _pmu_widget);
        l->setObjectName(QString::fromLatin1(name));
    };
    label(_name_label, "_name_label", tr("Name:"));
    label(name_label, "name_label", QString());
    label(_network_label, "_network_label", tr("Network:"));
    label(network_label, "network_label", QString());
    grid->addWidget(_name_label, 0, 0);
    grid->addWidget(name_label, 0, 1);
    grid->addWidget(_network_label, 1, 0);
    grid->addWidget(network_label, 1, 1);
    grid->setColumnStretch(1, 1);
    top->addWidget(_pmu_widget);
    top->addStretch(1);
    status_progressBar = new QProgressBar(this);
    status_progressBar->setObjectName(QStringLiteral("status_progressBar"));
    // The steps are 1 for the map change, 2 for the write and 3 for success; 0 is the ready state.
    status_progressBar->setRange(0, 3);
    top->addWidget(status_progressBar);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setAlignment(Qt::AlignCenter);
    top->addWidget(status_label);
}

// The write is dropped before the map is restored, because its completion captures this page.
AWProgramPage::~AWProgramPage()
{
    PressWork::drop(m_program);
    undoPending();
}

bool AWProgramPage::isProgramming() const
{
    return PressWork::isRunning(m_program);
}

// Moving m_pending out first makes a repeated call do nothing. After a success it is already
// empty, so the finished signal of an accepted wizard does not remove the new record.
void AWProgramPage::undoPending()
{
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    if (!pending)
        return;
    PressWork::drop(m_program);
    // The new record goes before the old one returns, so that the two, which share a serial, are
    // not in the map together.
    m_model->deleteGateway(pending->record);
    pending->old.putBack();
}

void AWProgramPage::initializePage()
{
    // A close while the name is written ends the write and leaves the map as it was.
    if (QWizard* w = wizard())
        connect(w, &QDialog::finished, this, &AWProgramPage::undoPending, Qt::UniqueConnection);
    setPixmap(QWizard::LogoPixmap, QPixmap(assigngateway::pictureFor(g_aw_Gateway)));
    const bool named = g_aw_Gateway && g_aw_Gateway->m_fwVersion != 0;
    _name_label->setVisible(named);
    name_label->setVisible(named);
    if (named)
        name_label->setText(g_aw_new_Gateway_name);
    network_label->setText(g_aw_new_Gateway_networkID);
    status_progressBar->setRange(0, 3);
    status_progressBar->setValue(0);
    status_label->setStyleSheet(QString());
    status_label->setText(tr("Ready to program"));
}

void AWProgramPage::status(const QString& text, int progress)
{
    status_progressBar->setValue(progress);
    status_label->setText(text);
}

// Runs twice for a successful assignment. The first call starts the write and answers false; the
// second comes from accept() in programmed() and answers true.
bool AWProgramPage::validatePage()
{
    // The flag is used up as it is read, so it lets the wizard close once.
    if (std::exchange(m_programmed, false))
        return true;
    // A further press during the write must not start a second one.
    if (PressWork::isRunning(m_program))
        return false;
    // Cancel stays: it ends the write at once.
    QWizard* w = wizard();
    for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::FinishButton})
        if (QAbstractButton* button = w ? w->button(b) : nullptr)
            button->setEnabled(false);
    if (!g_aw_Gateway || !program())
        programmed(false, false);
    return false;
}

// Answers true once the write is under way, not once it has worked; the outcome comes through
// programmed(). On false, no pending record is left behind.
bool AWProgramPage::program()
{
    Gateway* chosen = g_aw_Gateway;
    status_label->setStyleSheet(QString());
    status(tr("Modifying map"), 1);

    // The record links to the module it was read from, so that its name can be written there.
    const QString address = chosen->getAddress();
    Gateway* record = nullptr;
    if (chosen->m_type == Gateway::TypeEther) {
        record = new Gateway_Ether(address);
        record->m_prodCode = 48610;
        KXDebug(1, Q_FUNC_INFO) << chosen->getProtocolName() << chosen->m_type << "Created new Gateway_Ether (type 1)";
    } else {
        record = kxServices().makeEmberGateway(address, 26);
        if (!record)
            return false;
        record->m_prodCode = 48612;
        KXDebug(1, Q_FUNC_INFO) << chosen->getProtocolName() << chosen->m_type
                                << (chosen->m_type == Gateway::TypeTCPEmber
                                        ? "Created new TCPEmberGateway (type 2)"
                                        : "BUG!!! Created new TCPEmberGateway (type 2) anyway");
    }
    const QDateTime now = KXClock::current()->currentDateTime();
    record->m_dhcp = true;
    // The code read from the chosen gateway replaces the one set by kind above.
    record->m_prodCode = chosen->m_prodCode;
    record->m_sn = chosen->getSN();
    record->m_address = address;
    record->m_fwVersion = chosen->m_fwVersion;
    // A null name means that the identify page accepted none; the record then gets an empty string
    // that is not null.
    record->m_name = g_aw_new_Gateway_name.isNull() ? QStringLiteral("") : g_aw_new_Gateway_name;
    record->m_networkId = g_aw_new_Gateway_networkID;
    record->setProperty("note", tr("Assigned on %1 at %2")
                                    .arg(now.date().toString(Qt::TextDate), now.time().toString(Qt::TextDate)));

    // The old record of this serial is only taken out here; it is deleted once the new one
    // is in the map and written, and put back on any failure.
    auto pending = std::make_unique<Pending>();
    if (Gateway* existing = m_model->getGatewayBySN(record->m_sn)) {
        // The model has not been given the new record yet, so it is deleted here when the old one
        // cannot be taken out.
        if (!pending->old.take(m_model, existing)) {
            delete record;
            return false;
        }
    }
    KXDebug(1, Q_FUNC_INFO) << "Adding GW" << record->m_address << record->m_name
                            << record->m_prodCode << record->m_networkId
                            << QStringLiteral("%1").arg(record->m_sn, 8, 16, QLatin1Char('0'))
                            << QStringLiteral("0x%1").arg(quintptr(record), 0, 16);

    QPointF at;
    if (m_mainWindow)
        m_mainWindow->getCrosshairPos(at);
    record->setPosition(at);
    if (MapItem* item = record->mapItem())
        item->lastPos = item->pos();
    if (m_mainWindow)
        m_mainWindow->moveToNextCrosshairPos(at, 1);

    if (!m_model->addGateway(record)) {
        delete record;
        return false;
    }
    if (RVNetwork* network = m_model->getRVNetworkByNwid(record->m_networkId))
        network->m_gatewayUuid = record->m_uuid;
    emit sigMapChanged();
    status(tr("Programming Lighting Gateway"), 2);

    // The undo data must be in place before the worker starts, since both the completion and a
    // close of the wizard look for it in m_pending.
    pending->record = record->m_uuid;
    m_pending = std::move(pending);

    // The name goes out through a gateway of the worker's own, made like the record: the
    // map's record stays the window's.
    struct Write
    {
        // The first four fields are inputs, filled before the start; the worker sets the last two
        // and the completion reads them. A worker that stops early leaves both false.
        bool ether = false;
        QString address;
        QString name;
        quint64 fwVersion = 0;
        bool written = false;
        bool real = false;
    };
    // Both lambdas share ownership, so the data outlives this method. The values are copied in so
    // that the worker touches neither the chosen gateway nor the map's record.
    auto write = std::make_shared<Write>();
    write->ether = chosen->m_type == Gateway::TypeEther;
    write->address = address;
    write->name = record->m_name;
    write->fwVersion = record->m_fwVersion;
    m_program = PressWork::startThen(
        this, QStringLiteral("program gateway"),
        [write] {
            std::unique_ptr<Gateway> gw(write->ether ? new Gateway_Ether(write->address)
                                                     : kxServices().makeEmberGateway(write->address, 26));
            // With written and real both still false, this ends as a communication error.
            if (!gw)
                return;
            gw->m_fwVersion = write->fwVersion;
            gw->m_name = write->name;
            write->written = gw->toPhysicalDevice();
            // After a failed write the device is probed to tell one that answers but was not
            // programmed from one that cannot be reached. A cancelled worker skips the probe.
            if (!write->written && !KXWorker::currentCancelled())
                write->real = gw->isRealGateway();
        },
        [this, write] { programmed(write->written, write->real); });
    // No worker was started, so no completion will come and the map has to be restored here.
    if (!m_program) {
        undoPending();
        return false;
    }
    return true;
}

// Called when the write ends, and directly by validatePage when none could be started; in that
// case there is no pending record and just the shared state is cleared.
void AWProgramPage::programmed(bool written, bool real)
{
    // Taken out of the member before accept() below, whose finished signal calls undoPending() and
    // would otherwise remove the record just programmed.
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    g_aw_new_Gateway_name = QString();
    g_aw_new_Gateway_networkID = QStringLiteral(" ");
    // The three shared values are cleared on success and failure alike, so no later step works
    // with this choice.
    g_aw_Gateway = nullptr;
    QWizard* w = wizard();
    if (pending && written) {
        pending->old.drop();
        status(tr("Success"), 3);
        // Must be set before accept(), because the wizard validates its current page again on
        // accepting.
        m_programmed = true;
        if (w)
            w->accept();
        return;
    }
    if (pending) {
        m_model->deleteGateway(pending->record);
        pending->old.putBack();
        status_label->setStyleSheet(QStringLiteral("color: red"));
        // A device that answered the probe gets the register message, any other failure the
        // communication one.
        status_label->setText(real ? tr("Error programming registers on Lighting Gateway")
                                   : tr("Error communicating with Lighting Gateway via Ethernet"));
    }
}
