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
#include <atomic>

#include "adapterjoin.h"
#include "closework.h"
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

struct BlinkDialog::Run
{
    struct Fixture
    {
        quint32 sn;
        QString snText;
    };
    std::shared_ptr<EmberGateway> adapter;
    QList<Fixture> fixtures;
    KXClock* clock = nullptr;
    QPointer<QObject> guard;  // what the worker posts runs only while the dialog lives
    std::atomic<bool> stop {false};
    std::atomic<bool> once {false};
    std::atomic<bool> adapterLost {false};
    unsigned long lastLevel = 0;
    bool failMark = false;
};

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

BlinkDialog::BlinkDialog(const QList<PMU*>& pmus, QWidget* parent) : BlinkDialog(nullptr, pmus, parent) {}

BlinkDialog::BlinkDialog(RVModel* model, const QList<PMU*>& pmus, QWidget* parent) : QDialog(parent), m_model(model)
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

    m_join = new AdapterJoin(this);
    // The run says its own join's texts; the waits for the network's lock or the adapter come here.
    m_join->setReport([this](const QString& text, bool) { updateLabel(text); });
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &BlinkDialog::slot_gatewayDeleted);
    connect(m_blinkOnce, &QCheckBox::toggled, this, [this](bool on) {
        if (m_run)
            m_run->once = on;
    });
    QList<PMU*> sorted = pmus;
    sortFixturesGeometrically(sorted);
    if (m_model)
        m_held = HeldRecords<PMU>(m_model, sorted);
    else
        m_own = sorted;
    if (!sorted.isEmpty())
        m_nwid = sorted.first()->m_networkId;
}

QList<PMU*> BlinkDialog::fixtures() const
{
    return m_model ? m_held.present() : m_own;
}

BlinkDialog::~BlinkDialog()
{
    QSettings().setValue(kGeometryKey, saveGeometry());
    // The adapter join lets the adapter leave its network.
}

void BlinkDialog::updateLabel(const QString& text)
{
    KXDebug(100, "void BlinkDialog::updateLabel(const QString&)") << text;
    m_status->setText(text);
}

void BlinkDialog::on_action_pushButton_pressed()
{
    if (!m_stop) {
        m_stop = true;
        if (m_run)
            m_run->stop = true;
        updateLabel(tr("Ready"));
        return;
    }
    if (m_running)
        return;
    // As they are now: the map may have freed some since the dialog opened.
    const QList<PMU*> pmus = fixtures();
    if (pmus.isEmpty()) {
        if (m_held.goneCount() > 0) {
            updateLabel(heldRecordGoneText(tr("fixture")));
            m_action->setEnabled(false);
        }
        return;
    }
    m_stop = false;
    updateLabel(pmus.size() == 1 ? tr("Blinking fixture") : tr("Blinking fixtures"));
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
    if (m_run)
        m_run->stop = true;
    QDialog::reject();
}

void BlinkDialog::slot_gatewayDeleted()
{
    // The run holds the adapter until it ends; it must not use it again.
    if (m_run)
        m_run->adapterLost = true;
}

bool BlinkDialog::ended(const Run& run)
{
    return run.stop || run.adapterLost || KXWorker::currentCancelled();
}

void BlinkDialog::wait(Run& run, int ms)
{
    for (int left = ms; left > 0 && !ended(run); left -= kWaitStepMs)
        KXWorker::devicePause(run.clock, std::min(left, kWaitStepMs));
}

void BlinkDialog::select(int index, bool on)
{
    PMU* pmu = m_model ? m_runHeld.held().value(index).get() : m_runOwn.value(index);
    if (pmu && pmu->m_mapItem)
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
    if (!m_join->takeAdapter()) {
        idle();
        return;
    }
    // The run's copies: the fixtures' serial numbers and the adapter, held for the whole run
    // so that an unplugged adapter is never freed under it.
    auto run = std::make_shared<Run>();
    run->adapter = m_join->heldAdapter();
    run->clock = KXClock::current();
    run->guard = this;
    run->once = m_blinkOnce->isChecked();
    const QList<PMU*> pmus = fixtures();
    for (const PMU* pmu : pmus)
        run->fixtures << Run::Fixture {quint32(pmu->m_EEsn), pmu->getEESNStr()};
    m_runHeld = HeldRecords<PMU>(m_model, pmus);
    m_runOwn = m_model ? QList<PMU*>() : pmus;
    m_run = run;
    m_action->setText(tr("Stop"));
    updateLabel(tr("Joining network as a router"));
    // Through the dialog's join, so that its close leaves this network and no other.
    m_join->setTarget(m_nwid);
    auto work = [this, run, nwid = m_nwid] {
        AdapterJoin::post(run->guard, [this, nwid] { updateLabel(tr("Joined network %1").arg(nwid)); });
        blinkAll(*run);
    };
    m_press = m_join->runOnTarget(
        std::move(work),
        [this, run, idle](KXResult result) {
            if (result != KXResult::Success) {
                updateLabel(result == KXResult::Timeout ? AdapterJoin::silentText() : tr("Couldn't join network"));
            } else if (run->adapterLost) {
                updateLabel(tr("USB Wireless Adapter disconnected"));
            } else if (!run->failMark) {
                updateLabel(tr("Ready"));
            }
            idle();
        },
        false);
    if (!m_press)
        idle();
}

void BlinkDialog::blinkAll(Run& run)
{
    const QPointer<QObject>& guard = run.guard;
    auto say = [this, &guard](const QString& text) { AdapterJoin::post(guard, [this, text] { updateLabel(text); }); };
    auto mark = [this, &guard](int i, bool on) { AdapterJoin::post(guard, [this, i, on] { select(i, on); }); };
    const int count = int(run.fixtures.size());
    for (;;) {
        for (int i = 0; i < count; ++i) {
            const Run::Fixture& f = run.fixtures[i];
            if (ended(run)) {
                mark(i, false);
                continue;
            }
            mark(i, true);
            PMU_Remote conn(f.sn, quint16(f.sn));
            conn.setGateway(run.adapter.get());
            QString version;
            const KXResult read = conn.getRegister(PMU_FIRMWARE_VERSION, version);
            if (read == KXResult::UsbDisconnected)
                run.adapterLost = true;
            if (read != KXResult::Success) {
                if (run.adapterLost)
                    break;
                QString text = tr("Unable to connect to fixture %1.").arg(f.snText);
                if (count >= 2)
                    text += tr(" Skipping.");
                say(text);
                wait(run, 1000);
                run.failMark = true;
                continue;  // stays selected
            }
            if (ended(run)) {
                mark(i, false);
                continue;
            }
            say(tr("Blinking fixture %1").arg(f.snText));
            bool ok = false;
            const quint64 fw = version.trimmed().toULongLong(&ok, 16);
            const bool last = count > 1 && i == count - 1;
            const bool done = ok && fw >= s_idModeFirmware ? blinkByIdMode(run, conn, last) : blinkByOverrides(run, conn);
            if (done)
                run.failMark = false;
            mark(i, false);
        }
        if (run.adapterLost || run.stop || run.once || KXWorker::currentCancelled())
            break;
    }
}

bool BlinkDialog::blinkByIdMode(Run& run, PMU_Remote& conn, bool last)
{
    KXDebug(800, "bool BlinkDialog::blinkByIdMode(bool)") << "Fixture supports  blink mode";
    if (conn.setRegister(PMU_FIXTURE_ID_MODE, QStringLiteral("020004")) != KXResult::Success || ended(run))
        return false;
    if (last)
        return true;
    for (int s = 0; s < 3; ++s)
        wait(run, 1000);
    return true;
}

bool BlinkDialog::blinkByOverrides(Run& run, PMU_Remote& conn)
{
    KXDebug(100, "bool BlinkDialog::blinkByOverrides()") << "Fixture does not support blink mode";
    // The result is not checked: a failed read keeps the last value.
    conn.getRegister(PMU_CURRENT_LIGHT_LEVEL, run.lastLevel);
    const unsigned long contrast = run.lastLevel < 0x4000 ? 0x8001 : 0;
    auto write = [&](unsigned long reg, unsigned long value, bool wide) {
        return conn.setRegister(reg, value, wide) == KXResult::Success && !ended(run);
    };
    for (int n = 0; n < 3; ++n) {
        if (!write(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 1, true) || !write(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, contrast, false)
            || !write(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, contrast, false))
            return false;
        wait(run, 2000);
    }
    return write(PMU_TEMPORARY_OVERRIDE_TIMEOUT, 1, true);
}
