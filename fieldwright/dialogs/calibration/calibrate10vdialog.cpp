/*
 * Runs the 0-10 V characterization of a fixture from a two-page dialog. Begin or Try Again starts
 * a chain of continuations: the join of the fixture's network, a first register read, then
 * startRun, which starts the worker thread that measures. Blocking adapter work runs off the
 * window's thread, and results come back to slots here. The flags m_running, m_failed, m_rejected
 * and m_done decide what the buttons and a worker's end do. A save has two halves: the file is
 * opened and the worker asked to write the children, then its answer updates the map and commits
 * the file.
 */
#include "calibrate10vdialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QUuid>
#include <QVBoxLayout>

#include "calibrate10vthread.h"
#include "closework.h"
#include "dialoghost.h"
#include "embergateway.h"
#include "fixturecharacterization.h"
#include "fixtureunitcopy.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapnodechange.h"
#include "pmu_remote.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"

// What a save carries from the request to the worker until its answer. A Save destroyed before
// commit() leaves the target file untouched, because QSaveFile writes to a temporary file until
// then.
struct Calibrate10vDialog::Save
{
    QString name;
    QString fileName;
    QList<int> curve;
    int minDim = 0;
    quint64 serial = 0;
    std::unique_ptr<QSaveFile> file;
};

namespace {

// Pads with zeros to eight upper-case hex digits: 0x7A0011 gives "007A0011".
QString snText(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// With a model the record is looked up anew on each call and can be null, so callers check it each
// time and do not keep the pointer across a wait. Without a model the pointer given to the
// constructor is returned as it is, and its owner must keep it alive until the destructor has run.
PMU_Remote* Calibrate10vDialog::fixture() const
{
    return m_model ? qobject_cast<PMU_Remote*>(m_fixture.get()) : m_ownFixture;
}

// The serial number is copied out here so that messages and the save can still name the fixture
// once its record is gone; it is 0 when no fixture was given.
Calibrate10vDialog::Calibrate10vDialog(RVModel* model, PMU* fixture, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_fixture(model, qobject_cast<PMU_Remote*>(fixture)),
      m_ownFixture(model ? nullptr : qobject_cast<PMU_Remote*>(fixture)),
      m_serial(fixture ? fixture->m_EEsn : 0), m_mark(std::make_shared<AdapterMark>())
{
    // Has to come first: the lines below use the widgets, and connectSlotsByName needs their
    // object names.
    setupForm();
    // No close button is asked for, so the title bar has none and the dialog is left through its
    // own buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    QFont small = font();
    // A font sized in pixels reports a point size of -1, which would give -3 here; the floor of 1
    // keeps the size valid.
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    ui->log_textEdit->setFont(small);
    ui->time_label->clear();
    ui->stackedWidget->setCurrentIndex(0);
    ui->manualControl_widget->hide();
    ui->levelsProgress_widget->hide();
    const int children = fixture ? fixture->m_daliChildCount : 0;
    // The entries run from 0 up, so an entry's index is also its child number: four children give
    // 0 to 3. startRun relies on this.
    for (int i = 0; i < children; ++i)
        ui->child_comboBox->addItem(QString::number(i));
    connect(ui->cancel1_pushButton, &QPushButton::pressed, this, &Calibrate10vDialog::reject);
    // A worker may be running on the second page, so this Cancel first lets it restore the
    // fixture.
    connect(ui->cancel2_pushButton, &QPushButton::pressed, this, &Calibrate10vDialog::slotCleanupAndReject);
    // Ties slots such as on_begin_pushButton_pressed to the widget of that name. Renaming a widget
    // in setupForm cuts its slot without a compile error. The two Cancel buttons have no slot
    // named after them, so they are connected by hand above.
    QMetaObject::connectSlotsByName(this);
    // For a level to send, this returns the work, the step after it and the object both share. The
    // work uses only that shared object; the widgets are left to the step after it. The label
    // changes only after a write got through, so after a failed one it still shows the last level
    // written.
    m_levels = std::make_unique<LatestValuePress>(this, QStringLiteral("0-10 V level"), [this](int level) {
        struct Level
        {
            Level(const PMU& from, std::shared_ptr<EmberGateway> held, quint8 onChild, int value)
                : adapter(std::move(held)), unit(from, from.m_gateway), child(onChild), level(value)
            {
            }
            // Through the record's gateway, the joined adapter, kept open while written through.
            std::shared_ptr<EmberGateway> adapter;
            // Declared after the adapter and so destroyed before it: the copy never outlives the
            // gateway hold it was made with.
            FixtureUnitCopy unit;
            quint8 child = 0;
            int level = 0;
            QString reply;
            bool written = false;
        };
        const PMU_Remote* record = this->fixture();
        if (!record) {
            // With the record gone nothing is sent: the work is empty and the step after it only
            // logs.
            return ValueWrite {[] {}, [this] { logMessage(heldRecordGoneText(tr("fixture")), 1); }, nullptr};
        }
        auto write = std::make_shared<Level>(*record, m_adapter, m_levelChild, level);
        return ValueWrite {[write] {
                               write->written =
                                   write->unit.writeDaliHardwareLevel(write->child, quint16(write->level), write->reply)
                                       .isSuccess();
                           },
                           [this, write] {
                               if (write->written)
                                   ui->brightness_label->setText(QString::number(write->level));
                               else
                                   logMessage(tr("Communication error trying to set hardware level to %1: %2. Please "
                                                 "try again.")
                                                  .arg(write->level)
                                                  .arg(write->reply),
                                              1);
                           },
                           write};
    });
    // Lasts for the dialog's whole life and is undone in the destructor, as a run takes 15 to 20
    // minutes.
    m_appNap.suspend();
}

// The order matters. The worker and the join are let go before the leave because they settle how
// it is done: killThread clears m_joined when it has tied the leave to a worker still restoring,
// and dropJoin sets m_droppedJoin when a join is still out.
Calibrate10vDialog::~Calibrate10vDialog()
{
    KXDebug(1, Q_FUNC_INFO) << "Calibrate10vDialog::~Calibrate10vDialog()";
    // A level still out stops before the leave below.
    m_levels->drop();
    // A worker still restoring is left to end (its leave follows it); the record is the
    // dialog's only, so it gets its gateway back now.
    killThread();
    dropJoin();
    // m_fixtureGateway holds the record's earlier gateway only while m_fixtureBound is set;
    // otherwise there is nothing to put back.
    if (PMU_Remote* record = fixture(); record && m_fixtureBound)
        record->setGateway(m_fixtureGateway);
    // Off the window's thread (one exchange, long when the adapter is silent); only the
    // network this dialog joined, unless another holder moved the adapter since. A join let go
    // may still join: the leave follows its end.
    const std::shared_ptr<AdapterMark> mark = m_mark;
    // A join still alive triggers the leave from its destroyed signal. The application is the
    // context object, since this dialog is gone by then. The lambda holds its own share of the
    // mark for the same reason.
    if (m_droppedJoin) {
        const qint64 closedAt = CloseWork::closedAt({m_droppedJoin.data()});
        connect(m_droppedJoin.data(), &QObject::destroyed, QCoreApplication::instance(),
                [mark, closedAt] { AdapterMark::leaveOffThread(mark, closedAt); });
    }
    else if (m_joined || m_joinDropped || m_joinUnsure)
        AdapterMark::leaveOffThread(mark);
    m_appNap.resume();
    delete ui;
}

// Builds both pages in code. Each page is made without a parent and is owned by the stacked widget
// once added to it.
void Calibrate10vDialog::setupForm()
{
    setObjectName(QStringLiteral("Calibrate10vDialog"));
    resize(598, 621);
    setWindowTitle(tr("Characterize 0-10v Fixture"));
    // Returns a plain QWidget pointer, so its result is kept only where that type is enough. For
    // other widgets the typed pointer is stored first and this is called for its effect.
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Word wrap is on for the long instructions; short labels that share a row turn it off again
    // so they stay on one line.
    const auto label = [&](QWidget* parent, const char* name, const QString& text) {
        auto* l = new QLabel(text, parent);
        named(l, name);
        l->setWordWrap(true);
        return l;
    };
    const auto button = [&](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        named(b, name);
        // Push buttons in a dialog are auto-default, so Enter could otherwise press Cancel or
        // Stop.
        b->setAutoDefault(false);
        return b;
    };

    auto* top = new QVBoxLayout(this);
    ui->stackedWidget = new QStackedWidget(this);
    named(ui->stackedWidget, "stackedWidget");
    top->addWidget(ui->stackedWidget);

    ui->page_1 = named(new QWidget, "page_1");
    auto* p1 = new QVBoxLayout(ui->page_1);
    ui->label = label(ui->page_1, "label", tr("Use this wizard to characterize a KXA-FA or KXA-CA configuration."));
    ui->label_2 = label(ui->page_1, "label_2",
                        tr("If a KXA is connected to a KXA-FA or KXA-CA with 0-10v fixtures attached, this procedure "
                           "is mandatory for characterizing each type of configuration."));
    ui->label_4 = label(ui->page_1, "label_4", tr("To properly perform this characterization:"));
    ui->label_5 = label(ui->page_1, "label_5", tr("- All other fixtures in the facility must be OFF."));
    ui->label_6 = label(ui->page_1, "label_6",
                        tr("- There should be minimal ambient light in the facility, and the ambient light level "
                           "should remain static."));
    ui->label_7 = label(ui->page_1, "label_7",
                        tr("- The KXA should be positioned so that it is near the fixture being characterized, and "
                           "its sensor should be aimed at the floor below the fixture."));
    ui->label_8 = label(ui->page_1, "label_8", tr("- The entire process takes 15-20 minutes"));
    for (QLabel* l : {ui->label, ui->label_2, ui->label_4, ui->label_5, ui->label_6, ui->label_7, ui->label_8})
        p1->addWidget(l);
    auto* childRow = new QHBoxLayout;
    ui->child_label = label(ui->page_1, "child_label", tr("Which KXA child do you want to characterize?"));
    ui->child_label->setWordWrap(false);
    ui->child_comboBox = new QComboBox(ui->page_1);
    named(ui->child_comboBox, "child_comboBox");
    ui->child_comboBox->setMaximumWidth(62);
    childRow->addWidget(ui->child_label);
    childRow->addWidget(ui->child_comboBox);
    childRow->addStretch(1);
    p1->addLayout(childRow);
    p1->addStretch(1);
    auto* row1 = new QHBoxLayout;
    ui->cancel1_pushButton = button(ui->page_1, "cancel1_pushButton", tr("Cancel"));
    ui->begin_pushButton = button(ui->page_1, "begin_pushButton", tr("Begin"));
    row1->addStretch(1);
    row1->addWidget(ui->cancel1_pushButton);
    row1->addWidget(ui->begin_pushButton);
    p1->addLayout(row1);
    ui->stackedWidget->addWidget(ui->page_1);

    ui->page_2 = named(new QWidget, "page_2");
    auto* p2 = new QVBoxLayout(ui->page_2);
    ui->log_textEdit = new QTextEdit(ui->page_2);
    named(ui->log_textEdit, "log_textEdit");
    ui->log_textEdit->setReadOnly(true);
    p2->addWidget(ui->log_textEdit, 1);

    ui->levelsProgress_widget = named(new QWidget(ui->page_2), "levelsProgress_widget");
    auto* progressRow = new QHBoxLayout(ui->levelsProgress_widget);
    ui->levelsProgress_progressBar = new QProgressBar(ui->levelsProgress_widget);
    named(ui->levelsProgress_progressBar, "levelsProgress_progressBar");
    ui->levelsProgress_progressBar->setValue(0);
    ui->levelsProgress_progressBar->setTextVisible(false);
    ui->levelsProgress_label = label(ui->levelsProgress_widget, "levelsProgress_label", QStringLiteral("100%"));
    ui->levelsProgress_label->setWordWrap(false);
    progressRow->addWidget(ui->levelsProgress_progressBar, 1);
    progressRow->addWidget(ui->levelsProgress_label);
    p2->addWidget(ui->levelsProgress_widget);

    ui->manualControl_widget = named(new QWidget(ui->page_2), "manualControl_widget");
    auto* manual = new QVBoxLayout(ui->manualControl_widget);
    ui->label_9 = label(ui->manualControl_widget, "label_9",
                        tr("Click the buttons below until the fixture brightness is as low as possible but light is "
                           "still visible, then click 'Finished'."));
    manual->addWidget(ui->label_9);
    auto* levelRow = new QHBoxLayout;
    ui->label_1 = label(ui->manualControl_widget, "label_1", tr("Brightness:"));
    ui->label_1->setWordWrap(false);
    // U+2193 is the down arrow; the brighter button below uses U+2191, the up arrow.
    ui->dimmer_pushButton = button(ui->manualControl_widget, "dimmer_pushButton", QString(QChar(0x2193)));
    ui->brightness_label = label(ui->manualControl_widget, "brightness_label", QStringLiteral("1"));
    ui->brightness_label->setWordWrap(false);
    ui->brightness_label->setMinimumWidth(20);
    ui->brightness_label->setAlignment(Qt::AlignCenter);
    ui->brighter_pushButton = button(ui->manualControl_widget, "brighter_pushButton", QString(QChar(0x2191)));
    ui->finished_pushButton = button(ui->manualControl_widget, "finished_pushButton", tr("Finished"));
    levelRow->addWidget(ui->label_1);
    levelRow->addWidget(ui->dimmer_pushButton);
    levelRow->addWidget(ui->brightness_label);
    levelRow->addWidget(ui->brighter_pushButton);
    levelRow->addStretch(1);
    levelRow->addWidget(ui->finished_pushButton);
    manual->addLayout(levelRow);
    p2->addWidget(ui->manualControl_widget);

    auto* bottom = new QHBoxLayout;
    ui->time_label = label(ui->page_2, "time_label", QString());
    ui->time_label->setWordWrap(false);
    ui->cancel2_pushButton = button(ui->page_2, "cancel2_pushButton", tr("Cancel"));
    ui->stop_pushButton = button(ui->page_2, "stop_pushButton", tr("Stop"));
    bottom->addWidget(ui->time_label, 1);
    bottom->addWidget(ui->cancel2_pushButton);
    bottom->addWidget(ui->stop_pushButton);
    p2->addLayout(bottom);
    ui->stackedWidget->addWidget(ui->page_2);
}

// Each listed character becomes an underscore, so a slash in the name does not turn into a folder:
// "A/B: 50%" gives "A_B_ 50%". Different names can end up as one file, as "A/B" and "A:B" do, and
// the save asks before it replaces an existing file.
QString Calibrate10vDialog::fileNameFor(const QString& name)
{
    QString file = name;
    for (const QChar c : QStringLiteral("/?<>\\:*|"))
        file.replace(c, QLatin1Char('_'));
    return file;
}

// Colour 0 is black, 1 red for errors and 2 green for success; any other value keeps the colour
// last set. The colour stays in force for later text until it is changed.
void Calibrate10vDialog::logMessage(const QString& text, int colour)
{
    switch (colour) {
    case 0: ui->log_textEdit->setTextColor(Qt::black); break;
    case 1: ui->log_textEdit->setTextColor(Qt::red); break;
    case 2: ui->log_textEdit->setTextColor(QColor(0, 128, 0)); break;
    default: break;
    }
    ui->log_textEdit->append(text);
    // Scrolls to the end so the newest line is in view.
    ui->log_textEdit->verticalScrollBar()->setValue(ui->log_textEdit->verticalScrollBar()->maximum());
    KXDebug(500, Q_FUNC_INFO) << text;
}

void Calibrate10vDialog::slotLogMessage(const QString& text, bool error)
{
    if (error)
        ui->log_textEdit->setTextColor(Qt::red);
    ui->log_textEdit->append(text);
    // Back to black, so the red of an error does not run on into the worker's next line.
    ui->log_textEdit->setTextColor(Qt::black);
    ui->log_textEdit->verticalScrollBar()->setValue(ui->log_textEdit->verticalScrollBar()->maximum());
    KXDebug(600, Q_FUNC_INFO) << text;
}

void Calibrate10vDialog::on_begin_pushButton_pressed()
{
    ui->stackedWidget->setCurrentIndex(1);
    // The short delay lets the log page be drawn before the start, which can put up the adapter
    // prompt.
    KXClock::current()->singleShot(100, this, [this] { slotActuallyStart(); });
}

void Calibrate10vDialog::slotActuallyStart()
{
    // A join or first read is still out, and only one such worker is held at a time.
    if (m_joinWork)
        return;
    // The record as it is now: the map may have freed it since the dialog opened.
    if (!fixture()) {
        logMessage(heldRecordGoneText(tr("fixture")), 1);
        ui->stop_pushButton->setText(tr("Try Again"));
        return;
    }
    // Set before the join, so that a press of Stop during the join cancels it instead of starting
    // another run.
    m_running = true;
    m_failed = false;
    logMessage(tr("Beginning calibration"), 0);
    joinAndConnectWirelessly([this](bool connected) { startRun(connected); });
}

// The last link of the chain, on the window's thread: connected is true only after the fixture has
// answered its first read.
void Calibrate10vDialog::startRun(bool connected)
{
    // A close was asked for while the join was out, so no run may begin.
    if (m_rejected)
        return;
    if (!connected) {
        // Nothing runs: Try Again starts the next run.
        m_running = false;
        ui->stop_pushButton->setText(tr("Try Again"));
        return;
    }
    const PMU_Remote* record = fixture();
    if (!m_thread && !record) {
        logMessage(heldRecordGoneText(tr("fixture")), 1);
        m_running = false;
        return;
    }
    // killThread clears m_thread at the end of a run, so each retry makes a new worker from the
    // record's present state.
    if (!m_thread) {
        // The run's copy of the record as it is now, bound where the join bound the record.
        m_thread = new Calibrate10vThread(record, record->m_gateway, MapNodeChange(m_model), this);
        Calibrate10vThread* w = m_thread;
        // Signals sent from the worker's own thread arrive here queued, on the window's thread, so
        // the slots may touch widgets. One may arrive after m_thread was cleared, so slots that
        // use the worker check the pointer first.
        connect(w, &Calibrate10vThread::sigLogMessage, this, &Calibrate10vDialog::slotLogMessage);
        connect(w, &Calibrate10vThread::sigFailWithMessage, this, &Calibrate10vDialog::slotFailWithMessage);
        connect(w, &Calibrate10vThread::sigTimeRemainingMessage, this, &Calibrate10vDialog::slotTimeRemainingMessage);
        connect(w, &Calibrate10vThread::sigShowFindMinPowerControls, this,
                &Calibrate10vDialog::slotShowFindMinPowerControls);
        connect(w, &Calibrate10vThread::sigShowLevelsProgressControls, this,
                &Calibrate10vDialog::slotShowLevelsProgressControls);
        connect(w, &Calibrate10vThread::sigUpdateLevelsProgress, this, &Calibrate10vDialog::slotUpdateLevelsProgress);
        connect(w, &Calibrate10vThread::sigReadyToSaveCharacterization, this,
                &Calibrate10vDialog::slotReadyToSaveCharacterization);
        connect(w, &Calibrate10vThread::sigCharacterizationWritten, this,
                &Calibrate10vDialog::slotCharacterizationWritten);
        connect(w, &QThread::finished, this, &Calibrate10vDialog::slotCalibrate10vThreadFinished);
    }
    // Set before the start so the run begins with the chosen child; stepLevel reads it back to aim
    // its writes.
    m_thread->child = ui->child_comboBox->currentIndex();
    m_thread->start(QThread::InheritPriority);
}

// Runs work on a thread of its own, then calls then on the window's thread. What work uses is kept
// alive by keep until it has finished. The caller must make sure no earlier worker is still held,
// because m_joinWork and m_joinKeep have room for one. If dropJoin lets the worker go, then is
// never called.
void Calibrate10vDialog::runOffThread(const QString& name, std::function<void()> work, std::function<void()> then,
                                      std::shared_ptr<const void> keep)
{
    auto* w = new PressWork(name, std::move(work));
    m_joinWork = w;
    m_joinKeep = std::move(keep);
    connect(
        w, &QThread::finished, this,
        [this, w, then = std::move(then)] {
            // A finished signal already queued when dropJoin ran can still arrive. m_joinWork is
            // then null or a newer worker, and the old continuation must not run.
            if (m_joinWork != w)
                return;
            // Cleared before then() is called, because then() may start the next worker: the
            // join's continuation starts the first read.
            m_joinWork = nullptr;
            m_joinKeep.reset();
            // finished is sent shortly before the thread has really ended, and a QThread must not
            // be deleted while it runs.
            w->wait();
            // Deleted later: this call lives in it.
            w->deleteLater();
            then();
        },
        Qt::QueuedConnection);
    w->start();
}

// Lets go of the join or first read without waiting for it, handing over the objects it uses so
// they outlive the dialog.
void Calibrate10vDialog::dropJoin()
{
    // Raised even when no worker is out, so that a start waiting in the adapter prompt gives up
    // too: it noted round 0, finds 1 and returns.
    ++m_joinRound;
    PressWork* w = std::exchange(m_joinWork, nullptr);
    if (!w)
        return;
    disconnect(w, nullptr, this, nullptr);
    // The pointer lets the destructor tie the leave to this worker's end. The flag remembers, once
    // the worker is gone, that the adapter may have been moved.
    m_droppedJoin = w;
    m_joinDropped = true;
    KXWorker::stopAndDelete(w, 0, std::exchange(m_joinKeep, {}));
}

// Every failure ends in then(false), while success passes then on to connectToFixture. When the
// dialog is gone, rejected or stopped during the prompt, then is not called at all, since nobody
// waits for the answer any more.
void Calibrate10vDialog::joinAndConnectWirelessly(std::function<void(bool connected)> then)
{
    m_joined = false;
    if (!fixture())
        return then(false);
    GlobalGateway* gg = GlobalGateway::Instance();
    // The adapter prompt waits here while the window runs: a close meanwhile is taken after it.
    const QPointer<Calibrate10vDialog> alive(this);
    const int round = m_joinRound;
    const bool found = gg->getGateway(this, true) != nullptr;
    // alive is tested first: the other two conditions read members of a dialog that may have been
    // deleted during the prompt.
    if (!alive || m_rejected || round != m_joinRound)
        return;
    if (!found)
        return then(false);
    // The shared hold keeps the adapter open for the whole run, and each worker gets a share of
    // its own.
    m_adapter = gg->holdGateway();
    if (!m_adapter)
        return then(false);
    // Looked up again: the adapter's prompt let the window run.
    const PMU_Remote* record = fixture();
    if (!record) {
        logMessage(heldRecordGoneText(tr("fixture")), 1);
        return then(false);
    }
    const QString nwid = record->m_networkId;
    // The worker sees only this object, not the dialog or the record. It writes result and the
    // window reads it after the thread has finished, so no lock is needed. The result starts as
    // Failure, so it reads as success only if the join said so.
    struct Join
    {
        std::shared_ptr<EmberGateway> adapter;
        std::shared_ptr<AdapterMark> mark;
        quint64 panid, chmask;
        KXResult result = KXResult::Failure;
    };
    auto join = std::make_shared<Join>(
        Join {m_adapter, m_mark, RVNetwork::panidFromNwid(nwid), RVNetwork::chmaskFromNwid(nwid)});
    logMessage(tr("Joining network..."), 0);
    runOffThread(
        QStringLiteral("0-10 V join"),
        [join] {
            // Marked with the join itself: a join another thread makes just after is never taken as this one.
            join->result = join->mark->markOwn(join->adapter, [&join] {
                return GlobalGateway::Instance()->joinNetwork(join->panid, join->chmask, true, true, true, 0, false);
            });
        },
        [this, join, nwid, then] {
            // This join moved the adapter after any let go before it: the close's leave is by its result.
            m_joinDropped = false;
            const KXResult joined = join->result;
            // After a timeout or another failure the adapter may have joined all the same, so the
            // destructor still asks for a leave. Success is covered by m_joined, and after a
            // disconnect there is no adapter to send it through.
            m_joinUnsure = joined != KXResult::Success && joined != KXResult::UsbDisconnected;
            if (joined == KXResult::Success) {
                logMessage(tr("Joined network %1").arg(nwid), 0);
                m_joined = true;
            } else if (joined == KXResult::UsbDisconnected) {
                m_adapter.reset();
                logMessage(tr("USB Wireless Adapter disconnected"), 1);
                return then(false);
            } else if (joined == KXResult::Timeout) {
                logMessage(GlobalGateway::silentAdapterText(), 1);
                return then(false);
            } else {
                logMessage(tr("Failed to join network %1").arg(nwid), 1);
                return then(false);
            }
            PMU_Remote* record = fixture();
            if (!record) {
                logMessage(heldRecordGoneText(tr("fixture")), 1);
                return then(false);
            }
            // Only the first bind saves the record's gateway. On a retry the record already points
            // to the joined adapter, and saving that would lose the one to restore.
            if (!m_fixtureBound) {
                m_fixtureGateway = record->m_gateway;
                m_fixtureBound = true;
            }
            // The record gets a plain pointer, which holds only while somebody keeps the gateway
            // open.
            record->setGateway(m_adapter.get());
            logMessage(tr("Connecting to fixture..."), 0);
            connectToFixture(then);
        },
        join);
}

// Reads register 0 to find out whether the fixture answers; the value is ignored and only the
// result counts.
void Calibrate10vDialog::connectToFixture(const std::function<void(bool connected)>& then)
{
    // The first read through a copy of the record of its own, on a worker.
    struct Read
    {
        // Declared before the unit, so it is destroyed after it: the unit is built on this
        // gateway's plain pointer.
        std::shared_ptr<EmberGateway> adapter;
        std::unique_ptr<FixtureUnitCopy> unit;
        KXResult result = KXResult::Failure;
    };
    const PMU_Remote* record = fixture();
    if (!record) {
        logMessage(heldRecordGoneText(tr("fixture")), 1);
        return then(false);
    }
    auto read = std::make_shared<Read>(Read {m_adapter, std::make_unique<FixtureUnitCopy>(*record, m_adapter.get())});
    runOffThread(
        QStringLiteral("0-10 V first read"),
        [read] {
            QString value;
            read->result = read->unit->getRegister(0, value);
        },
        [this, read, then] {
            const KXResult r = read->result;
            if (r == KXResult::Success) {
                logMessage(tr("Fixture %1 connected").arg(snText(m_serial)), 0);
                return then(true);
            }
            if (r == KXResult::UsbDisconnected) {
                logMessage(tr("USB Wireless Adapter disconnected"), 1);
                // The record gets its earlier gateway back before the adapter is let go and
                // deleted, so it is not left pointing at a closed one. With m_fixtureBound cleared
                // the next join saves the gateway afresh, and with m_joined cleared the destructor
                // does not ask for a leave on its account.
                if (PMU_Remote* bound = fixture())
                    bound->setGateway(m_fixtureGateway);
                m_fixtureBound = false;
                m_adapter.reset();
                GlobalGateway::Instance()->deleteGateway();
                m_joined = false;
                return then(false);
            }
            // m_joined stays set here, so closing after this failure still leaves the network.
            logMessage(tr("Failed to connect to Fixture %1.").arg(snText(m_serial)), 1);
            then(false);
        },
        read);
}

void Calibrate10vDialog::slotShowFindMinPowerControls()
{
    ui->manualControl_widget->show();
}

void Calibrate10vDialog::slotShowLevelsProgressControls(bool show)
{
    ui->levelsProgress_widget->setVisible(show);
}

void Calibrate10vDialog::slotUpdateLevelsProgress(int percent)
{
    ui->levelsProgress_progressBar->setValue(percent);
    ui->levelsProgress_label->setText(QStringLiteral("%1%").arg(percent));
}

void Calibrate10vDialog::slotTimeRemainingMessage(const QString& text)
{
    if (text.isEmpty())
        ui->time_label->clear();
    else
        ui->time_label->setText(text);
}

// m_failed makes the worker's end be reported as a calibration that did not complete. A worker
// whose job is already Done is taken down at once; otherwise that is left to its finished signal.
void Calibrate10vDialog::slotFailWithMessage(const QString& message)
{
    m_failed = true;
    logMessage(message, 1);
    if (m_thread && m_thread->job.load() == Calibrate10vThread::Done)
        killThread();
}

void Calibrate10vDialog::slotCalibrate10vThreadFinished()
{
    // Past its run: only the thread's exit is waited for.
    if (m_thread && sender() == m_thread)
        m_thread->wait();
    // A run counts as complete only with both the levels and the fit found; one that ended without
    // an error but lacks either offers Try Again. Both are read before killThread, which clears
    // m_thread.
    if (!m_failed) {
        m_running = false;
        if (m_thread && m_thread->levelsFound && m_thread->fitFound) {
            m_done = true;
            logMessage(tr("Characterization complete"), 2);
            ui->stop_pushButton->setText(tr("Done"));
        } else {
            ui->stop_pushButton->setText(tr("Try Again"));
        }
        killThread();
    } else {
        killThread();
        m_running = false;
        logMessage(tr("Calibration did not complete"), 1);
        ui->stop_pushButton->setText(tr("Try Again"));
    }
    // Completes a close that waited for the worker to restore the fixture. The base class is
    // called directly, as the checks in this class's reject are already behind it.
    if (m_rejected) {
        KXDebug(1, Q_FUNC_INFO) << "QDialog::reject()";
        QDialog::reject();
    }
}

// Accepts 0 to 100, both included; a step beyond either end is dropped and nothing is written. The
// level moves at once, before any write has ended, so quick presses add up: five steps up from 10
// ask for 15 although the label may still show 10.
void Calibrate10vDialog::stepLevel(int delta)
{
    if (!m_thread)
        return;
    const int level = m_thread->hardwareLevel.load() + delta;
    if (level < 0 || level > 100)
        return;
    m_thread->hardwareLevel = level;
    // Keeps the low four bits, 0 to 15. Set before the level is handed over, because the write's
    // function reads it when it builds the write.
    m_levelChild = quint8(m_thread->child.load() & 0x0F);
    m_levels->set(level);
}

bool Calibrate10vDialog::isWritingLevel() const
{
    return m_levels->isBusy();
}

void Calibrate10vDialog::on_brighter_pushButton_pressed()
{
    stepLevel(1);
}

void Calibrate10vDialog::on_dimmer_pushButton_pressed()
{
    stepLevel(-1);
}

void Calibrate10vDialog::on_finished_pushButton_pressed()
{
    // Only a flag is set: the chosen level is the one stepLevel last left in the worker's
    // hardwareLevel.
    if (m_thread)
        m_thread->minPowerFound = true;
    else
        KXDebug(1, Q_FUNC_INFO) << "BUG: no thread!";
    ui->manualControl_widget->hide();
}

// One button with three uses: Done closes, Try Again starts a run and Stop cancels it. The flags
// choose between them, not the button's text, so both have to change together.
void Calibrate10vDialog::on_stop_pushButton_pressed()
{
    if (m_done) {
        reject();
        return;
    }
    if (!m_running) {
        // A stopped worker still restoring the fixture ends first.
        if (m_thread)
            return;
        // An empty line sets the new run apart from the last one in the log.
        logMessage(QString(), 0);
        ui->stop_pushButton->setText(tr("Stop"));
        KXClock::current()->singleShot(100, this, [this] { slotActuallyStart(); });
        return;
    }
    logMessage(tr("User canceled"), 1);
    m_running = false;
    // Makes the worker's end take the failed branch, even if the levels and the fit had been found
    // by then.
    m_failed = true;
    dropJoin();
    if (m_thread)
        m_thread->requestStop();
    // Set here because a dropped join never calls its continuation, which would otherwise change
    // the text.
    ui->stop_pushButton->setText(tr("Try Again"));
}

// May return with the dialog still open: while the worker is measuring, it is asked to stop and
// its finished slot closes the dialog later. In Cleanup or Done there is nothing left to stop, so
// the dialog closes now and the destructor lets go of the worker.
void Calibrate10vDialog::reject()
{
    m_rejected = true;
    // A join or read out ends at its stop flag on its own: the close waits for neither.
    dropJoin();
    if (m_thread) {
        const Calibrate10vThread::JOB job = m_thread->job.load();
        if (job != Calibrate10vThread::Cleanup && job != Calibrate10vThread::Done) {
            m_thread->requestStop();
            slotFailWithMessage(tr("User canceled"));
            return;  // closes once the worker has restored the fixture
        }
    }
    QDialog::reject();
}

// Like reject, but a running worker is stopped without logging a cancel. When none is busy, the
// worker is taken down first, so reject finds no thread and closes at once.
void Calibrate10vDialog::slotCleanupAndReject()
{
    m_rejected = true;
    if (m_thread) {
        const Calibrate10vThread::JOB job = m_thread->job.load();
        if (job != Calibrate10vThread::Cleanup && job != Calibrate10vThread::Done) {
            m_thread->requestStop();
            return;
        }
    }
    killThread();
    reject();
}

void Calibrate10vDialog::killThread()
{
    if (!m_thread)
        return;
    Calibrate10vThread* w = m_thread;
    // Cleared before the wait, so that code which checks m_thread already takes the worker as
    // gone, and a second call does nothing.
    m_thread = nullptr;
    w->requestStop();
    // The worker will no longer answer a save that is out, so its unfinished file is thrown away.
    dropSave();
    // Cleanup restores the fixture with device commands; the window waits the grace only.
    const bool ended = w->wait(QDeadlineTimer(KXWorker::s_graceMs));
    if (!ended && m_joined && m_adapter) {
        // Still restoring through the adapter: it leaves when the worker has ended, on its
        // deletion (a finished that went out before this connection would be missed), off the
        // window's thread, and not when a run begun since moved the adapter.
        const std::shared_ptr<AdapterMark> mark = m_mark;
        // Within the bound of this close, shared with the restores.
        const qint64 closedAt = CloseWork::closedAt({w});
        connect(w, &QObject::destroyed, [mark, closedAt] { AdapterMark::leaveOffThread(mark, closedAt); });
        // The leave now belongs to the worker's end. If this stayed set, the destructor would send
        // one while the fixture is still being restored.
        m_joined = false;
    }
    // Handed off, the restore goes on with the window gone to the end of its step (bounded after
    // the stop), through the worker's own copy of the record and the adapter kept for it.
    KXWorker::stopAndDelete(w, ended ? KXWorker::s_graceMs : 0, m_adapter);
}

void Calibrate10vDialog::slotReadyToSaveCharacterization()
{
    KXDebug(500, Q_FUNC_INFO) << "About to save characterization";
    // m_save is set from the request until the worker's answer, so a second request in between is
    // ignored.
    if (!m_thread || m_save)
        return;
    TextRequest request;
    request.title = tr("Characterization Name");
    request.label = tr("Please enter a name for this fixture characterization:");
    bool ok = false;
    const QString name = Prompts::instance().askText(this, request, &ok);
    // The prompt lets the window run, so the worker may have gone while the name was typed. The
    // same holds for the question about replacing a file, hence the second check below.
    if (!ok || name.isEmpty() || !m_thread)
        return;

    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    // The folder is created only when it is missing; the error is shown when that fails as well.
    if (!QDir(folder).exists() && !FixtureCharacterization::createFolderForFixtureCharacterizations()) {
        Prompts::warning(nullptr, tr("Error"),
                         tr("Unable to find or create the directory to save the characterization. (%1)").arg(folder));
        logMessage(tr("Unable to find or create the directory to save the characterization."), 1);
        logMessage(QStringLiteral("(%1)").arg(folder), 1);
        return;
    }
    const QString fileName = fileNameFor(name);
    QFileInfo info(QDir(folder).filePath(fileName));
    if (info.exists() && !DialogHost::replaceFileQuestion(this, info))
        return;
    if (!m_thread)
        return;

    // Packs the pairs into one list: all first values, then the second values without that of the
    // first pair. (10,1), (20,2), (30,3) becomes 10, 20, 30, 2, 3, so n pairs give 2n - 1 numbers.
    QList<int> curve;
    const QList<QPair<qint32, qint32>> pairs = m_thread->scaledCoefficients;
    for (const auto& p : pairs)
        curve << p.first;
    for (int i = 1; i < pairs.size(); ++i)
        curve << pairs[i].second;
    const int minDim = m_thread->minDim;

    // Written whole at the end: a save the writes did not finish leaves an older file as it was.
    auto file = std::make_unique<QSaveFile>(info.absoluteFilePath());
    if (!file->open(QIODevice::WriteOnly)) {
        logMessage(tr("Failed to open file to write characterization data"), 1);
        KXDebug(1, Q_FUNC_INFO) << "file error" << int(file->error());
        return;
    }
    // Stored before the worker is asked, because the answer is ignored when m_save is empty.
    m_save = std::make_unique<Save>(Save {name, fileName, curve, minDim, m_serial, std::move(file)});
    // The children are written by the worker, through its copy; Stop and Cancel end it.
    setCursor(Qt::BusyCursor);
    m_thread->requestSave(curve, minDim);
}

// The second half of a save, run when the worker reports what it wrote. The minimum level and the
// curve are reported separately, as one may be written and the other not. An answer to a save
// already dropped is ignored.
void Calibrate10vDialog::slotCharacterizationWritten(bool minDimWritten, int writtenMinDim, bool curveWritten,
                                                     const QList<int>& writtenCurve)
{
    if (!m_save)
        return;
    // Moved out, so m_save is free for another save while the open file lives on until this slot
    // returns.
    const std::unique_ptr<Save> save = std::move(m_save);
    unsetCursor();
    ui->log_textEdit->setTextColor(Qt::black);

    QDomDocument doc(QStringLiteral("KXFC"));
    QDomElement root = doc.createElement(QStringLiteral("KXFC"));
    root.setAttribute(QStringLiteral("version"), 1);
    root.setAttribute(QStringLiteral("timestamp"),
                      KXClock::current()->currentDateTime().toUTC().toString(Qt::ISODate) + QStringLiteral("-00:00"));
    doc.appendChild(root);
    // The same id goes into the file, the map's characterization and the fixture's reference,
    // which is what links the three.
    const QUuid uuid = QUuid::createUuid();
    FixtureCharacterization::toFileDomElement(doc, root, uuid, save->name, save->curve, save->minDim);

    // The map takes the characterization, the fixture's reference to it and what the children
    // now hold in one change by its one road, the record found by serial number, and is told
    // once. A write that failed leaves the record's earlier value, so the fixture shows as
    // needing a sync while the map already wants the new characterization.
    auto made = std::make_unique<FixtureCharacterization>(uuid, save->name, save->curve, save->minDim);
    const quint64 serial = save->serial;
    MapNodeChange(m_model).applyModel([&](RVModel& model) {
        // If the fixture has left the map by now, the characterization is still added, only
        // without a record that refers to it.
        if (PMU* record = model.getPMUbySN(serial)) {
            record->m_fixtureCharacterizationUuid = uuid;
            if (minDimWritten)
                record->m_EEDaliMinDim = writtenMinDim;
            if (curveWritten)
                record->m_EEDaliDimCurve = writtenCurve;
        }
        // A new uuid: the map has no equal one, so it takes the object.
        return model.addFixtureCharacterization(made.release());
    });

    save->file->write(doc.toString(1).toUtf8());
    // The data reaches the real file name only here; until then it sits in the temporary file.
    if (!save->file->commit())
        KXDebug(1, Q_FUNC_INFO) << "file error" << save->file->errorString();
    logMessage(tr("Characterization saved as: %1 in file %2").arg(save->name, save->fileName), 0);
    if (m_thread)
        m_thread->characterizationSaved = true;
}

// Gives up a save that got no answer. Destroying the QSaveFile without a commit discards what was
// written and keeps an older file of that name; the busy cursor set along with the save is taken
// back too.
void Calibrate10vDialog::dropSave()
{
    if (!m_save)
        return;
    KXDebug(1, Q_FUNC_INFO) << "Characterization not written, not saved:" << m_save->fileName;
    m_save.reset();
    unsetCursor();
}
