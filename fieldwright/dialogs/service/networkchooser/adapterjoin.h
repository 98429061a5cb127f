#pragma once
// The join of the shared USB wireless adapter for a service dialog, its exchange on
// a worker while the window answers: takes the adapter (holding it while used), joins the chosen network
// with the fixed flags, reuses a join to the same network, leaves before
// joining another, forgets the adapter when it is unplugged and, when the
// dialog goes, lets it leave the network this dialog joined, unless another
// run moved it since.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AdapterMark;
class EmberGateway;
class PressWork;
class KXResult;
class QLabel;
class QThread;
class QWidget;

class AdapterJoin : public QObject
{
    Q_OBJECT

public:
    // The status of a join the adapter did not answer (GlobalGateway::silentAdapterText).
    static QString silentText();
    // The status texts; dialogs with their own wording replace them.
    struct Texts
    {
        QString joining = tr("Joining network...");
        QString joined = tr("Joined network %1");  // %1 the network identifier
        QString disconnected = tr("USB Wireless Adapter disconnected");
        QString failed = tr("Failed to join network %1");
        QString silent = silentText();  // the adapter's exchanges timed out
        QString connecting = tr("Connecting to network...");
    };
    // A status text; failure: shown in red.
    using Report = std::function<void(const QString& text, bool failure)>;

    // dialog: the parent of the adapter prompts, and this object's parent.
    explicit AdapterJoin(QWidget* dialog);
    ~AdapterJoin() override;

    // Shows the texts in label by setColor (black, red for failures).
    void setStatusLabel(QLabel* label);
    void setReport(Report report) { m_report = std::move(report); }
    void setTexts(const Texts& texts) { m_texts = texts; }
    // 0: the adapter's ordinary join (the service dialogs); 3 for the sensor and keypad dialogs.
    void setHopCount(unsigned int hops) { m_hopCount = hops; }
    // Whether the adapter leaves the network this joined when this goes (default true); the
    // leave runs on a thread of its own, and not when another run moved the adapter since.
    void setLeaveOnClose(bool leave) { m_leaveOnClose = leave; }
    // A worker that talks through the adapter and may outlive the dialog: the leave when
    // this goes waits until it has ended.
    void leaveAfter(QThread* worker);

    // The network an action targets, with its extended PAN id and channel mask.
    void setTarget(const QString& nwid);
    QString target() const { return m_target; }
    quint64 panid() const { return m_panid; }
    quint64 chmask() const { return m_chmask; }

    // The adapter held for this dialog: taken afresh (with the insert prompt)
    // when none is held or the one held was released meanwhile; null when
    // none was found or the prompt was cancelled.
    EmberGateway* takeAdapter();
    EmberGateway* adapter() const { return m_gateway.get(); }
    std::shared_ptr<EmberGateway> heldAdapter() const { return m_gateway; }

    // Joins the adapter to the target network (after leaving this dialog's own join of another
    // one), saying the join's status texts; the exchange runs on a worker while the window
    // answers, and then(the join's result) runs on the window's thread at its end. The dialog's
    // close drops it: nothing more goes out and then never runs (the close's leave as ever).
    // False, nothing done, while another exchange of this join runs or the dialog is shut.
    bool joinThen(std::function<void(KXResult joined)> then);
    // The same without the status texts.
    bool joinTargetThen(std::function<void(KXResult joined)> then);
    // One press of an action button for nwid: takes the adapter, reuses the join or leaves and
    // joins; then(true) when the action may follow (the status then reads "Connecting to
    // network..."), at once when the join is reused, else at the join's end. False, then never
    // run, when no adapter was taken or the join could not start; a join that fails gives
    // then(false).
    bool prepareThen(const QString& nwid, std::function<void(bool ready)> then);

    // A run on the target network, its exchanges on one worker while the window answers, the
    // window continuing at its end: the worker takes the network's lock as every run does (a
    // wait for it, or for the adapter, said through the report until it ends), reuses this
    // dialog's join while nothing moved the adapter since, else leaves this dialog's own join of
    // another network and joins the target (with the join's status texts), then runs work after
    // a join that succeeded, the lock held; the lock goes back when work ends or the dialog's
    // close stops it. then(the join's result) runs on the window's thread, never after the
    // dialog closed. sayJoin false: the dialog says the join's own texts, the report gets only
    // the waits. Null, nothing done, while another exchange of this join runs.
    QPointer<PressWork> runOnTarget(std::function<void()> work, std::function<void(KXResult joined)> then,
                                    bool sayJoin = true);
    // An exchange of this join runs (a run's then has not run yet).
    bool isBusy() const;
    // Any thread: f on the window's thread (queued, in the order posted), unless guard has gone by then.
    static void post(const QPointer<QObject>& guard, std::function<void()> f);

    // Joined, and nothing else moved the adapter since (another run's join or leave took the
    // network this join made: the next action joins again).
    bool isJoined() const;
    QString joinedNwid() const { return m_joinedNwid; }

signals:
    // The adapter was unplugged (after this forgot it).
    void sigGatewayDeleted();

public slots:
    void slot_gatewayDeleted();

private:
    void report(const QString& text, bool failure);
    // The join (after the leave of this dialog's own join, when leaveFirst) on a worker, then at
    // its end on the window's thread; false when another exchange runs or the dialog is shut.
    bool exchangeThen(bool leaveFirst, std::function<void(KXResult result)> then);
    // No exchange of this join runs, and the dialog is shown: a press may start one.
    bool canStart() const;
    // The join's status text; true on success.
    bool reported(KXResult result);
    bool reported(KXResult result, const QString& nwid);
    void forget();

    QPointer<QWidget> m_dialog;
    std::shared_ptr<EmberGateway> m_gateway;
    QMetaObject::Connection m_unplugged;
    Report m_report;
    Texts m_texts;
    QString m_target;
    quint64 m_panid = 0;
    quint64 m_chmask = 0;
    bool m_joined = false;
    QString m_joinedNwid;
    // The adapter at this dialog's own last join or leave.
    std::shared_ptr<AdapterMark> m_mark;
    unsigned int m_hopCount = 0;
    bool m_leaveOnClose = true;
    QPointer<PressWork> m_run;  // the exchange or run at work
    QList<QPointer<QThread>> m_workers;
};
