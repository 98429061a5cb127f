#include "broadcastdialogs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "adapterjoin.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "kxclock.h"
#include "networkchooser.h"
#include "pmu.h"
#include "rvmodel.h"

namespace {

struct Form
{
    NetworkChooser* chooser = nullptr;
    QLabel* status = nullptr;
    QPushButton* done = nullptr;
    QPushButton* action = nullptr;
};

// The chooser, the status line and the two buttons of both dialogs.
Form buildForm(QDialog* d, int freqMaxWidth, const char* actionName, const QString& actionText)
{
    Form f;
    d->setWindowFlags(d->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    d->setWindowModality(Qt::ApplicationModal);
    NetworkChooser::Options options;
    options.freqMaxWidth = freqMaxWidth;
    const NetworkChooser::Widgets w = NetworkChooser::buildForm(d, options);
    auto* layout = new QVBoxLayout(d);
    layout->addLayout(w.row);
    w.status_label->setText(QObject::tr("Finding USB Wireless Adapter..."));
    layout->addWidget(w.status_label);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    f.done = new QPushButton(QObject::tr("Done"), d);
    f.done->setObjectName(QStringLiteral("done_pushButton"));
    f.done->setAutoDefault(false);
    f.action = new QPushButton(actionText, d);
    f.action->setObjectName(QLatin1String(actionName));
    f.action->setDefault(true);
    buttons->addWidget(f.done);
    buttons->addWidget(f.action);
    layout->addLayout(buttons);
    f.chooser = new NetworkChooser(w, options, d);
    f.status = w.status_label;
    return f;
}

void emptyStatus(QLabel* label)
{
    setColor(label, Qt::black);
    label->clear();
}

}  // namespace

QString BroadcastBlinkDialog::blinkCommand()
{
    return QStringLiteral("S%1 04").arg(0x49, 4, 16, QLatin1Char('0')).toUpper()
           + QStringLiteral("%1").arg(4, 4, 10, QLatin1Char('0')).toUpper();
}

BroadcastBlinkDialog::BroadcastBlinkDialog(RVModel* model, PMU* pmu, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Blink Network"));
    const Form f = buildForm(this, 65, "blinkNetwork_pushButton", tr("Blink Network"));
    m_chooser = f.chooser;
    m_status = f.status;
    m_blinkButton = f.action;
    connect(f.action, &QPushButton::pressed, this, &BroadcastBlinkDialog::on_blinkNetwork_pushButton_pressed);
    connect(f.done, &QPushButton::pressed, this, &BroadcastBlinkDialog::on_done_pushButton_pressed);
    m_chooser->createNetworkCombos(model && model->m_encryptionEnabled);
    if (pmu)
        m_chooser->setupNetworkCombos(pmu->m_networkId);
    m_join = new AdapterJoin(this);
    m_join->setStatusLabel(m_status);
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &BroadcastBlinkDialog::slot_gatewayDeleted);
    m_timer = KXClock::current()->createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &KXClockTimer::timeout, this, [this] {
        if (m_joinPending) {
            m_joinPending = false;
            slot_join_blink();
        } else {
            slot_blinkNetwork();
        }
    });
    emptyStatus(m_status);
    resize(388, 149);
}

BroadcastBlinkDialog::~BroadcastBlinkDialog() = default;  // the adapter join leaves the network

void BroadcastBlinkDialog::status(const QString& text)
{
    setColor(m_status, Qt::black);
    m_status->setText(text);
}

void BroadcastBlinkDialog::on_blinkNetwork_pushButton_pressed()
{
    // Stop needs no adapter: it never waits on a question about one.
    if (m_blink) {
        resetButtons();
        return;
    }
    if (!m_join->takeAdapter())
        return;
    m_blink = true;
    m_blinkButton->setText(tr("Stop"));
    m_join->setTarget(m_chooser->targetNwid());
    m_joinPending = true;
    m_timer->start(s_startMs);
}

void BroadcastBlinkDialog::slot_join_blink()
{
    slot_blinkNetwork();
}

void BroadcastBlinkDialog::slot_blinkNetwork()
{
    if (!m_blink || m_join->isBusy())
        return;
    // The join (reused while unmoved) and the broadcast on a worker; the next one 4 s after it.
    const QPointer<QObject> guard(this);
    auto work = [this, guard, adapter = m_join->heldAdapter()] {
        AdapterJoin::post(guard, [this] {
            if (m_blink)
                status(tr("Blinking network..."));
        });
        if (adapter)
            adapter->broadcastCommand(blinkCommand(), 0);
    };
    const bool started = m_join->runOnTarget(std::move(work), [this](KXResult result) {
        if (result != KXResult::Success) {
            resetButtons();
            return;
        }
        if (m_blink)
            m_timer->start(s_periodMs);
    });
    if (!started)
        resetButtons();
}

void BroadcastBlinkDialog::resetButtons()
{
    m_blink = false;
    m_joinPending = false;
    m_timer->stop();
    m_blinkButton->setText(tr("Blink"));
    // A failed join keeps its text.
    if (m_join->isJoined())
        emptyStatus(m_status);
}

void BroadcastBlinkDialog::on_done_pushButton_pressed()
{
    resetButtons();
    reject();
}

void BroadcastBlinkDialog::reject()
{
    m_blink = false;
    m_timer->stop();
    QDialog::reject();
}

void BroadcastBlinkDialog::slot_gatewayDeleted()
{
    m_blink = false;
    m_timer->stop();
}

void BroadcastBlinkDialog::keyPressEvent(QKeyEvent* event)
{
    m_chooser->handleKey(event);
    QDialog::keyPressEvent(event);
}

BroadcastWirelessResetDialog::BroadcastWirelessResetDialog(RVModel* model, PMU* pmu, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Broadcast Wireless Reset"));
    const Form f = buildForm(this, 53, "wirelessResetNetwork_pushButton", tr("Issue Wireless Reset"));
    m_chooser = f.chooser;
    m_status = f.status;
    connect(f.action, &QPushButton::pressed, this, &BroadcastWirelessResetDialog::on_wirelessResetNetwork_pushButton_pressed);
    connect(f.done, &QPushButton::pressed, this, &BroadcastWirelessResetDialog::on_done_pushButton_pressed);
    m_chooser->createNetworkCombos(model && model->m_encryptionEnabled);
    if (pmu)
        m_chooser->setupNetworkCombos(pmu->m_networkId);
    m_join = new AdapterJoin(this);
    m_join->setReport([this](const QString& text, bool failure) {
        setColor(m_status, failure ? Qt::red : Qt::black);
        m_status->setText(text);
    });
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &BroadcastWirelessResetDialog::slot_gatewayDeleted);
    emptyStatus(m_status);
    resize(372, 149);
}

BroadcastWirelessResetDialog::~BroadcastWirelessResetDialog() = default;

void BroadcastWirelessResetDialog::on_wirelessResetNetwork_pushButton_pressed()
{
    if (m_join->isBusy() || !m_join->takeAdapter())
        return;
    m_join->setTarget(m_chooser->targetNwid());
    join_reset();
}

bool BroadcastWirelessResetDialog::join_reset()
{
    // The join (reused while unmoved) and the broadcast on a worker.
    const QPointer<QObject> guard(this);
    auto work = [this, guard, adapter = m_join->heldAdapter()] {
        AdapterJoin::post(guard, [this] { wirelessResetNetwork(); });
        if (adapter)
            adapter->broadcastCommand(QStringLiteral("!W"), 0);
    };
    return m_join->runOnTarget(std::move(work), [this](KXResult result) {
        if (result == KXResult::Success)
            KXClock::current()->singleShot(s_reportMs, this, [this] { slot_reportDone(); });
    });
}

void BroadcastWirelessResetDialog::wirelessResetNetwork()
{
    setColor(m_status, Qt::black);
    m_status->setText(tr("Broadcasting to network..."));
}

void BroadcastWirelessResetDialog::slot_reportDone()
{
    emptyStatus(m_status);
    KXClock::current()->singleShot(s_reportMs, this, [this] { slot_clearStatus(); });
}

void BroadcastWirelessResetDialog::slot_clearStatus()
{
    emptyStatus(m_status);
}

void BroadcastWirelessResetDialog::on_done_pushButton_pressed()
{
    reject();
}

void BroadcastWirelessResetDialog::slot_gatewayDeleted() {}

void BroadcastWirelessResetDialog::keyPressEvent(QKeyEvent* event)
{
    m_chooser->handleKey(event);
    QDialog::keyPressEvent(event);
}
