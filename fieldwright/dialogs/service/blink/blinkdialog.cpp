#include "blinkdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

#include "adapterjoin.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapitem.h"
#include "pmu_remote.h"

namespace {

const QString kGeometryKey = QStringLiteral("blinkDlgGeometry");
constexpr int kWaitStepMs = 50;

}  // namespace

void BlinkDialog::sortFixturesGeometrically(QList<PMU*>& pmus)
{
    if (pmus.size() < 2)
        return;
    // From the first fixture's place, so any coordinates (negative, beyond 65535) count.
    double minX = pmus.first()->x();
    double maxX = minX;
    double minY = pmus.first()->y();
    double maxY = minY;
    for (const PMU* p : std::as_const(pmus)) {
        minX = std::min(minX, p->x());
        maxX = std::max(maxX, p->x());
        minY = std::min(minY, p->y());
        maxY = std::max(maxY, p->y());
    }
    const bool byX = (maxX - minX) > (maxY - minY);
    auto greater = [byX](const PMU* a, const PMU* b) {
        const double a1 = byX ? a->x() : a->y(), a2 = byX ? a->y() : a->x();
        const double b1 = byX ? b->x() : b->y(), b2 = byX ? b->y() : b->x();
        return a1 > b1 || (a1 == b1 && a2 > b2);
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < pmus.size(); ++i)
            if (greater(pmus[i], pmus[i + 1])) {
                pmus.swapItemsAt(i, i + 1);
                swapped = true;
            }
    }
}

BlinkDialog::BlinkDialog(const QList<PMU*>& pmus, QWidget* parent) : QDialog(parent), m_pmus(pmus)
{
    setWindowTitle(tr("Blink Fixtures"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(tr("Ready"), this);
    m_status->setObjectName(QStringLiteral("status_label"));
    layout->addWidget(m_status);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    m_blinkOnce = new QCheckBox(tr("Blink Once"), this);
    m_blinkOnce->setObjectName(QStringLiteral("blinkOnce_checkBox"));
    row->addWidget(m_blinkOnce);
    row->addStretch();
    auto* done = new QPushButton(tr("Done"), this);
    done->setObjectName(QStringLiteral("done_pushButton"));
    done->setAutoDefault(false);
    m_action = new QPushButton(tr("Blink"), this);
    m_action->setObjectName(QStringLiteral("action_pushButton"));
    m_action->setDefault(true);
    row->addWidget(done);
    row->addWidget(m_action);
    layout->addLayout(row);
    connect(m_action, &QPushButton::pressed, this, &BlinkDialog::on_action_pushButton_pressed);
    connect(done, &QPushButton::pressed, this, &BlinkDialog::on_done_pushButton_pressed);
    resize(378, 90);
    restoreGeometry(QSettings().value(kGeometryKey).toByteArray());

    m_clock = KXClock::current();
    m_join = new AdapterJoin(this);
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &BlinkDialog::slot_gatewayDeleted);
    sortFixturesGeometrically(m_pmus);
    if (!m_pmus.isEmpty())
        m_nwid = m_pmus.first()->m_networkId;
}

BlinkDialog::~BlinkDialog()
{
    m_conn.reset();
    QSettings().setValue(kGeometryKey, saveGeometry());
    // The adapter join lets the adapter leave its network.
}

void BlinkDialog::updateLabel(const QString& text)
{
    KXDebug(100, "void BlinkDialog::updateLabel(const QString&)") << text;
    m_status->setText(text);
    m_status->repaint();
    if (!m_stop)
        QCoreApplication::processEvents();
}

bool BlinkDialog::join()
{
    updateLabel(tr("Joining network as a router"));
    // Through the dialog's join, so that its close leaves this network and no other.
    m_join->setTarget(m_nwid);
    const KXResult result = m_join->joinTarget();
    if (result == KXResult::Success) {
        updateLabel(tr("Joined network %1").arg(m_nwid));
        return true;
    }
    updateLabel(result == KXResult::Timeout ? AdapterJoin::silentText() : tr("Couldn't join network"));
    return false;
}

void BlinkDialog::on_action_pushButton_pressed()
{
    if (!m_stop) {
        m_stop = true;
        updateLabel(tr("Ready"));
        return;
    }
    if (m_running || m_pmus.isEmpty())
        return;
    m_stop = false;
    updateLabel(m_pmus.size() == 1 ? tr("Blinking fixture") : tr("Blinking fixtures"));
    blinkFixture();
}

void BlinkDialog::on_done_pushButton_pressed()
{
    m_stop = true;
    reject();
}

void BlinkDialog::reject()
{
    m_stop = true;
    QDialog::reject();
}

void BlinkDialog::slot_gatewayDeleted()
{
    // The run holds the adapter until it ends; it must not use it again.
    m_adapterLost = true;
}

void BlinkDialog::wait(int ms)
{
    for (int left = ms; left > 0 && !ended(); left -= kWaitStepMs)
        m_clock->pause(std::min(left, kWaitStepMs));
}

void BlinkDialog::select(PMU* pmu, bool on)
{
    if (pmu->m_mapItem)
        pmu->m_mapItem->setSelected(on);
}

void BlinkDialog::blinkFixture()
{
    m_running = true;
    auto idle = [this] {
        m_stop = true;
        m_running = false;
        m_action->setText(tr("Blink"));
    };
    m_adapterLost = false;
    if (!m_join->takeAdapter()) {
        idle();
        return;
    }
    // Held for the whole run, so an unplugged adapter is never freed under it.
    const std::shared_ptr<EmberGateway> adapter = m_join->heldAdapter();
    m_action->setText(tr("Stop"));
    if (!join()) {
        idle();
        return;
    }
    bool failMark = false;
    for (;;) {
        for (qsizetype i = 0; i < m_pmus.size(); ++i) {
            PMU* pmu = m_pmus[i];
            if (ended()) {
                select(pmu, false);
                continue;
            }
            select(pmu, true);
            m_conn.reset();
            m_conn = std::make_unique<PMU_Remote>(pmu->m_EEsn, quint16(pmu->m_EEsn));
            m_conn->setGateway(adapter.get());
            QString version;
            const KXResult read = m_conn->getRegister(PMU_FIRMWARE_VERSION, version);
            if (read == KXResult::UsbDisconnected)
                m_adapterLost = true;
            if (read != KXResult::Success) {
                if (m_adapterLost)
                    break;
                QString text = tr("Unable to connect to fixture %1.").arg(pmu->getEESNStr());
                if (m_pmus.size() >= 2)
                    text += tr(" Skipping.");
                updateLabel(text);
                wait(1000);
                failMark = true;
                continue;  // stays selected
            }
            if (ended()) {
                select(pmu, false);
                continue;
            }
            updateLabel(tr("Blinking fixture %1").arg(pmu->getEESNStr()));
            bool ok = false;
            const quint64 fw = version.trimmed().toULongLong(&ok, 16);
            const bool last = m_pmus.size() > 1 && i == m_pmus.size() - 1;
            const bool done = ok && fw >= s_idModeFirmware ? blinkByIdMode(last) : blinkByOverrides();
            if (done)
                failMark = false;
            select(pmu, false);
        }
        if (m_adapterLost || m_stop || m_blinkOnce->isChecked())
            break;
    }
    m_conn.reset();
    if (m_adapterLost)
        updateLabel(tr("USB Wireless Adapter disconnected"));
    else if (!failMark)
        updateLabel(tr("Ready"));
    idle();
}

bool BlinkDialog::blinkByIdMode(bool last)
{
    KXDebug(800, "bool BlinkDialog::blinkByIdMode(bool)") << "Fixture supports  blink mode";
    if (m_conn->setRegister(PMU_FIXTURE_ID_MODE, QStringLiteral("020004")) != KXResult::Success || ended())
        return false;
    if (last)
        return true;
    for (int s = 0; s < 3; ++s) {
        wait(1000);
        if (s < 2)
            QCoreApplication::processEvents();
    }
    return true;
}

bool BlinkDialog::blinkByOverrides()
{
    KXDebug(100, "bool BlinkDialog::blinkByOverrides()") << "Fixture does not support blink mode";
    // The result is not checked: a failed read keeps the last value.
    m_conn->getRegister(PMU_CURRENT_LIGHT_LEVEL, m_lastLevel);
    const unsigned long contrast = m_lastLevel < 0x4000 ? 0x8001 : 0;
    auto write = [this](unsigned long reg, unsigned long value, bool wide) {
        return m_conn->setRegister(reg, value, wide) == KXResult::Success && !ended();
    };
    for (int n = 0; n < 3; ++n) {
        if (!write(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 1, true) || !write(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, contrast, false)
            || !write(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, contrast, false))
            return false;
        wait(2000);
    }
    return write(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 1, true);
}
