#include "addfixturesdialoghandle.h"

#include <QHash>

#include "addfixturesdialog.h"
#include "dialoghost.h"
#include "heldrecord.h"
#include "pmu.h"
#include "prompts.h"

namespace {

// One kept wizard per window.
QHash<const DialogHost*, AddFixturesDialogHandle*>& kept()
{
    static QHash<const DialogHost*, AddFixturesDialogHandle*> handles;
    return handles;
}

}  // namespace

AddFixturesDialogHandle::AddFixturesDialogHandle(QWidget* parent, RVModel* model, DialogHost& host)
    : m_dialog(new AddFixturesDialog(model, false, host, parent)), m_parent(parent), m_model(model), m_host(host)
{
    kept().insert(&host, this);
}

AddFixturesDialogHandle::~AddFixturesDialogHandle()
{
    kept().remove(&m_host);
    delete m_dialog.data();
}

AddFixturesDialog* AddFixturesDialogHandle::dialog() const
{
    return m_dialog;
}

AddFixturesDialogHandle* AddFixturesDialogHandle::keptFor(const DialogHost& host)
{
    return kept().value(&host, nullptr);
}

void AddFixturesDialogHandle::showAt(const QPointF& at)
{
    if (!m_dialog)
        return;
    m_dialog->m_defaultXY = at;
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

bool AddFixturesDialogHandle::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

void AddFixturesDialogHandle::hide()
{
    if (m_dialog)
        m_dialog->hide();
}

void AddFixturesDialogHandle::reset()
{
    if (m_dialog)
        m_dialog->reset();
}

PMU* AddFixturesDialogHandle::getBlinkerPMU() const
{
    return m_dialog ? m_dialog->getBlinkerPMU() : nullptr;
}

void AddFixturesDialogHandle::interruptBlink()
{
    if (m_dialog)
        m_dialog->interruptBlink();
}

void AddFixturesDialogHandle::setPMUSelectedReceiver(std::function<void(PMU*)> receiver)
{
    if (!m_dialog)
        return;
    QObject::disconnect(m_dialog, &AddFixturesDialog::sigPMUSelected, nullptr, nullptr);
    if (receiver)
        QObject::connect(m_dialog, &AddFixturesDialog::sigPMUSelected, m_dialog, std::move(receiver));
}

bool AddFixturesDialogHandle::passRunning() const
{
    return m_dialog && m_dialog->passRunning();
}

void AddFixturesDialogHandle::setPassRunningReceiver(std::function<void(bool running)> receiver)
{
    if (!m_dialog)
        return;
    QObject::disconnect(m_dialog, &AddFixturesDialog::sigPassRunning, nullptr, nullptr);
    if (receiver)
        QObject::connect(m_dialog, &AddFixturesDialog::sigPassRunning, m_dialog, std::move(receiver));
}

bool AddFixturesDialogHandle::runReplaceFixture(QWidget* parent, RVModel* model, DialogHost& host, PMU* pmu)
{
    AddFixturesDialog dialog(model, true, host, parent);
    dialog.m_replacedPMU = pmu;
    // Told before the record replaced is freed (a delivery, another wizard's pass): the wizard
    // lets it go at once, then says so and ends.
    HeldRecordWatch watch(model);
    watch.watch(HeldRecord<PMU>(model, pmu));
    QObject::connect(&watch, &HeldRecordWatch::recordGone, &dialog, [&dialog] {
        dialog.m_replacedPMU = nullptr;
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog] {
                Prompts::warning(&dialog, QObject::tr("Replace Fixture"),
                                 heldRecordGoneText(QObject::tr("fixture being replaced")));
                dialog.reject();
            },
            Qt::QueuedConnection);
    });
    host.inModalFrame([&] { return dialog.exec(); });
    return dialog.m_replaced;
}

bool AddFixturesDialogHandle::runReplaceFixture(PMU* pmu)
{
    return runReplaceFixture(m_parent, m_model, m_host, pmu);
}
