#pragma once
// The wizard through which fixtures enter the map, by USB cable, by typed
// serial number or by wireless discovery. A page stack under a header; each
// page has a setup (wired once), a start (entered), a finish (left) and, when
// timed, a poll. In add mode the window keeps one modeless instance; in
// replace mode an instance replaces one fixture, modally.

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class AdapterMark;
class Blinker;
class DiscoverJoin;
class DialogHost;
class EmberGateway;
class FixtureCharacterization;
class KXClockTimer;
class KXResult;
class PMU;
class PressWork;
class QComboBox;
class QLabel;
class QTableWidgetItem;
class QThread;
class QTreeWidgetItem;
class RVModel;
class RVZone;
struct networkFoundResultWithRssi;
class Ui_AddFixturesDialog;

class AddFixturesDialog : public QDialog
{
    Q_OBJECT

public:
    enum AddPath { None = 0, Usb = 1, SnEntry = 2, Discover = 3 };

    // parent: the window the wizard belongs to; host: its crosshair and reports.
    AddFixturesDialog(RVModel* model, bool replaceMode, DialogHost& host, QWidget* parent);
    ~AddFixturesDialog() override;

    Ui_AddFixturesDialog* ui() const { return m_ui.get(); }

    void setDefaultZone(const QUuid& zone);
    // Forgets the proposed name, so that the next one is fresh for the map.
    void reset();
    // The fixture the discovery page's blinker reaches (its state 1); else none.
    PMU* getBlinkerPMU() const;
    // The source record's daylight calibration written through device (registers 90-94, stopping
    // at the first refusal) and taken by the target record; a refusal switches daylight
    // harvesting off in the source record.
    static void copyDaylight(PMU* device, PMU* target, PMU* source);
    // Ends the blinker, before the fixture it blinks goes or the adapter is used.
    void interruptBlink();

    // The name for the next fixture: in add mode the last one stepped on
    // until it is free in the map (kept in m_savedFixtureName first), or the
    // map's next free name when there was none or stepping found none free;
    // in replace mode the replaced fixture's.
    QString proposeFixtureName();

    // The shared helpers of the pages.
    void reportTextProgress(QLabel* label, const QString& text);
    static void setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi);
    static QString signalStrengthIconPath(int rssi);
    static void setSyncStatusIconForItem(QTableWidgetItem* item, int icon);
    bool pmuNameIsUnique(const QString& name) const;
    bool validatedForCurrentEncryptionStatus();
    void loadFixtureCharacterizations();
    void loadMapFixtureConfigurations();
    void loadInternalFixtureConfigurations();
    void loadUserFixtureConfigurations();
    // Appends unless an equal one is listed; false (and a read one deleted) when not added.
    bool addFixtureCharacterizationIfUnique(FixtureCharacterization* characterization);
    // The record names chosen and the map holds it (a copy, or an equal one of its own), in one
    // step with no event between: a record given to the map right after takes both at once, so
    // that no map write between them pares it.
    void giveCharacterization(PMU* record, const FixtureCharacterization& chosen);

    // Gives the fresh record its name, identity, zone and network and hands it
    // to the map; true when the map took it. With replaceExisting the map's
    // fixture of the same serial is taken out, never deleted here: with
    // takenOut it is handed to the caller (who puts it back with
    // putBackTakenOutPMU when its pass fails, or deletes it after success);
    // without, it is deleted once the map took the record. On a refusal it is
    // back in the map unchanged.
    bool addPMURemote(PMU* pmu, bool replaceExisting, bool programLater, PMU** takenOut = nullptr);
    // The taken-out fixture back in its zone and at its place in the list
    // (by default where it was when handed out), unchanged.
    bool putBackTakenOutPMU(PMU* pmu, int index = -1);
    static void disableDaylight(PMU* pmu);
    // A serial text of the serial-number page: a bare serial (7 or 8
    // hexadecimal digits) or a fixture label's text (serial, product, revision).
    struct SerialText
    {
        enum Form { NoForm, Bare, Label };
        Form form = NoForm;
        bool parsed = false;  // the serial's hexadecimal reading succeeded
        quint64 sn = 0;
        QString product;
        QString revision;
    };
    static SerialText parseSerialText(const QString& text);
    // An adapter kind: the records whose attached fixtures or curve are set up here.
    static bool isAdapterKind(const PMU* pmu);

    // The serial-number and configure pages' builders.
    void buildSNEntryZoneComboBox();
    void chooseFixtureCharForKXA();
    void buildSharedConfigZoneComboBox(QComboBox* combo);
    void buildFixtureCharacterizationComboBox(QComboBox* combo);
    QTreeWidgetItem* buildLightList();
    void handleSharedConfigNewZoneComboBoxCurrentIndexChanged(QComboBox* combo, int index);

    // A stretch of page work that lets pending events run: a close asked for
    // meanwhile (Cancel, Escape, the window's close) waits until the last
    // pass ends, so that no pass goes on with a deleted fixture.
    class Pass
    {
    public:
        explicit Pass(AddFixturesDialog& dialog);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        AddFixturesDialog& m_dialog;
    };
    bool passRunning() const { return m_passDepth > 0; }

    // Members the pages and the caller share.
    RVModel* m_model = nullptr;
    DialogHost& m_mainWindow;
    const bool m_replaceMode;
    AddPath m_path = None;
    PMU* m_pmu = nullptr;
    bool m_pmuInMap = false;
    PMU* m_replacedPMU = nullptr;
    bool m_replaced = false;
    bool m_closing = false;
    QPointF m_defaultXY;
    QString m_fixtureName;
    QString m_savedFixtureName;
    quint64 m_prodCode = 0;
    QDateTime m_usbAccessStart;
    qint64 m_usbAccessStartMs = 0;  // on the clock's steady time: the settling is measured there
    int m_progressDots = 0;
    Blinker* m_blinker = nullptr;
    // Blinkers left to end on their own, with the record each one blinks.
    struct EndingBlink
    {
        QPointer<QObject> blinker;
        PMU* fixture = nullptr;
    };
    QList<EndingBlink> m_endingBlinks;
    QList<QUuid> m_addedKXAs;
    // Offered by the configure pages: the dialog's own (see m_readCharacterizations).
    QList<FixtureCharacterization*> m_fixtureCharacterizations;
    KXClockTimer* m_usbConnectTimer = nullptr;
    KXClockTimer* m_usbConnectProgressTimer = nullptr;
    KXClockTimer* m_usbAccessTimer = nullptr;
    KXClockTimer* m_usbDisconnectTimer = nullptr;
    // The cable road's search, reads or unplug check, on a worker.
    QPointer<PressWork> m_usbPress;
    KXClockTimer* m_discoverWaitTimer = nullptr;
    // The zone chosen on the configure page (looked up at each use), or none.
    QUuid m_chosenZone;
    // The fixture the last replacement handed out, and its place in the map's list.
    PMU* m_takenOutPMU = nullptr;
    int m_takenOutIndex = -1;
    bool m_programLaterUsed = false;
    // The discovery road's state.
    bool m_discovering = false;
    bool m_rejoinRequested = false;
    bool m_selectionPending = false;
    // A discovery is on, from its start to its end: its join, each round's request and window,
    // and the pause between rounds. A press of the discover button then stops it.
    bool m_discoveryOn = false;
    // Stop was pressed and its step (100 ms later) has not run yet: no round goes on meanwhile.
    bool m_stopping = false;
    // The round's request on its worker (the window's thread waits for no exchange), and whether
    // the adapter's window ended before it did.
    QPointer<PressWork> m_roundPress;
    bool m_roundWindowEnded = false;
    // The network scan on its worker, and whether it holds Discover (enabled before it).
    QPointer<PressWork> m_scanPress;
    bool m_scanHeldDiscover = false;
    int m_selectedRow = -1;
    quint64 m_extPanId = 0;
    quint64 m_chMask = 0;
    QString m_joinedNetwork;
    // Where this dialog's last join left the adapter: the close leaves only that network.
    std::shared_ptr<AdapterMark> m_adapterMark;
    QLabel* m_joinStatusLabel = nullptr;
    // The page's join while it runs, and the network whose lock the page holds from its join
    // until its rounds end.
    DiscoverJoin* m_join = nullptr;
    QString m_lockedNetwork;
    // The discover page is the one shown: leaving it ends its discovery.
    bool m_onDiscoverPage = false;
    // The program pass's taking of that lock while it runs.
    DiscoverJoin* m_passJoin = nullptr;
    int m_discoverRand = 10;
    int m_discoverFixed = 10;
    int m_discoverRadius = 3;

    // The address the fixture messages send the user to (setting "supportEmail").
    static QString supportEmail();

signals:
    void sigPMUSelected(PMU* pmu);
    void sigMapChanged();
    void sigKXAsAdded(QList<QUuid>& uuids);
    // A pass began (true) or the last one ended (false).
    void sigPassRunning(bool running);

public slots:
    // Shows the intro page (also when already shown), with the saved geometry.
    void show();
    void reject() override;
    void closeDownDialog();
    void slot_discover_clearStatusLabel();

    void sharedIntro_page_start();
    void sharedIntro_page_finish();
    void usbConnect_page_start();
    void usbConnect_page_poll();
    void slot_updateUsbConnectProgress();
    void usbAccess_page_start();
    void usbAccess_page_update();
    // The access page's reads after the safe-mode check (a Zelvo product is only named).
    void usbAccess_page_read(bool dravik);
    void sharedIdentify_page_start();
    void sharedIdentify_page_finish();
    void sharedConfig_page_start();
    void sharedConfigReplacing_page_start();
    void sharedConfig_page_updateButtons();
    void sharedConfig_page_finish();
    void sharedProgram_page_start();
    void sharedProgramReplacing_page_start();
    void sharedProgram_page_finish();
    void usbDisconnect_page_start();
    void usbDisconnect_page_poll();
    void usbDisconnect_page_finish();
    void snEntry_page_start();
    void snEntry_page_checkSN();
    void snEntry_page_finish_program_later();
    void sharedLater_page_start();
    void sharedLater_page_finish();
    void discover_clear_list();
    void discover_page_start();
    void discover_page_rebuild_table_list();
    void buildNetworkComboBox();
    void discover_scanNetworks();
    int addScannedNetworksToComboBox(QList<networkFoundResultWithRssi>& found);
    void discover_start_discovering();
    void discover_stop_discovering();
    void discoverOnNetwork(bool join);
    // Joins the adapter to the page's network on a worker (or at once when joined already); the
    // round goes on at the join's end.
    void joinNetwork();
    void slot_pmuDiscovered(PMU* pmu);
    void slot_discoverTimeout();
    void slot_discoverTimeoutWaitComplete();
    void discover_start_blinker();
    void slot_discover_blinkerStatus(bool ok, QString text, bool error);
    void discover_page_finish();
    void slot_discover_updateLastSeen();

    void on_discover_scanNetworks_pushButton_clicked();
    void on_discover_pushButton_clicked();
    void on_discover_tableWidget_itemSelectionChanged();
    void on_discover_next_pushButton_clicked();
    void on_discover_tableWidget_itemDoubleClicked(QTableWidgetItem* item);
    void on_discover_clear_pushButton_clicked();
    void on_discover_rand_lineEdit_textEdited(const QString& text);
    void on_discover_fixed_lineEdit_textEdited(const QString& text);
    void on_discover_radius_lineEdit_textEdited(const QString& text);
    void on_report_pushButton_clicked();
    void on_discover_network_comboBox_currentIndexChanged(int index);

    void on_snEntry_fixtureZone_comboBox_currentIndexChanged(int index);
    void on_sharedConfig_new_radioButton_toggled(bool checked);
    void on_sharedConfig_newZone_comboBox_currentIndexChanged(int index);
    void on_sharedConfigReplacing_newZone_comboBox_currentIndexChanged(int index);
    void on_sharedConfig_existing_treeWidget_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Shows the page with its header text and icon.
    void enterPage(int index, const QString& header, const QString& icon);
    // The close step of Cancel, Escape, the window's close and Done.
    void aboutToClose();
    // Runs the close at once, or after the last pass when one runs.
    void closeWhenIdle(std::function<void()> close);
    void endPass();
    void deleteReadCharacterizations();
    // The discovery road's fixture record, released (the blinker ended first).
    void deleteDiscoverPMU();
    // Ends the blinker within the workers' bound; one still in a device exchange then
    // ends on its own, and the record it blinks stays until it has.
    void endBlinker();
    // Empties the discovery table without its selection signals.
    void emptyDiscoverTable();
    // The discover button and network combo of a page with no round running.
    void showDiscoverIdle();
    // A discovery record of the selected table row (the row's column-0 item), or null.
    PMU* makeDiscoverPMU(QTableWidgetItem* item);
    void connectAdapterDiscovery(EmberGateway* adapter, bool on);
    // The join's end: the round goes on, or the page is idle again.
    void discoverJoined(const KXResult& result, bool hadAdapter);
    void discoverRound();
    // The round's request has ended: the round goes on to its window's end, or the discovery
    // ends (the adapter unplugged or silent).
    void discoverRoundSent(const KXResult& result);
    // A round's request that runs no more, and no pause between rounds.
    void endRound();
    // The network scan ends (its result dropped), its buttons given back.
    void endScan();
    // At the pause between rounds: another run waits for the network the discovery holds, which
    // then ends, says so, and gives the lock back. False when none waits.
    bool givesWayToWaitingRun();
    void discoverDisconnected();
    // Lets the running join go (it ends on its own within the workers' bound).
    void endJoin();
    // Gives back the lock of the network the page joined; a later Discover there takes it again
    // before it reuses the join.
    void releaseNetworkLock();
    // The same once the page's join and round's request, let go next, have ended (at once when
    // none runs): their exchange stands on the lock. The page holds it no more from here.
    void releaseNetworkLockAtWorkersEnd();
    // The network's lock as a hold: given back on the window's thread when the last copy goes.
    static std::shared_ptr<const void> heldNetworkLock(QString nwid);
    // The join and the rounds end and the network's lock goes back once they have: the page works
    // on its network no more (hidden, left, or its map gone).
    void endDiscovering();
    void answerCoordination(DiscoverJoin* join, const QString& nwid);
    void answerBifurcation(DiscoverJoin* join);

    // The USB road's and the program page's steps.
    enum class PassHold { Held, Ended, Failed };
    // The wireless pass's hold of the page's network for the pass: its lock taken on a worker
    // (the page says when it waits), the page's join reused while the adapter is unmoved since,
    // else made again; then goes on at the join's end, queued. Ended: a close, hide, Cancel or a
    // map change let the join go; Failed: the join's result.
    void holdPassNetwork(std::function<void(PassHold, const KXResult&)> then);
    // The pass's end when it could not hold its network.
    void endPassUnheld(const KXResult& result);
    // The pass's end when a map change let its hold go: nothing went to the fixture.
    void endPassOnClosedMap();
    static QString safeModeText(unsigned long state);
    void releaseUsbPMU();
    // The program page, ready for the pass; false (the page's network lock given back) when the
    // dialog is closing or has no fixture to program.
    bool showProgramPage();
    void setRedStatus(const QString& text);
    // Worker: whether the device is out of safe mode; a device in it is named to the user on the
    // window's thread (while the dialog waits).
    static bool safeModeClear(PMU& device, const QPointer<AddFixturesDialog>& dialog);
    // Worker: a pass's first steps: safe mode (false when it is not clear), the firmware read,
    // which makes the device's own version known, and with the reset chosen its clock set (writing
    // called before it goes out); a failed read or write of these sets failed. Stopped: the rest
    // does not go out.
    static bool openPass(PMU& device, const QPointer<AddFixturesDialog>& dialog, bool resetChoice, unsigned long stamp,
                         bool& failed, const std::function<void()>& writing);
    // The fixture a replacement took out goes for good.
    void forgetTakenOutPMU();
    // A pass is over: its network's lock goes back, then the pass (a close asked for meanwhile
    // runs as it goes).
    void passOver(std::unique_ptr<Pass>& pass);
    // A pass's program: at once on the cable, on the air once the pass holds its network (the
    // page says "Modifying map"). Else the pass ends there (drop), with what a failed hold says
    // while it still has what it programs (ready).
    void programWhenHeld(std::function<bool()> ready, std::function<void()> drop, std::function<void()> program);
    // The pass's conversation on a worker (keep: what it works on), Cancel offered meanwhile; no
    // wait on the window's thread. then runs there at the worker's end (false), or at once when a
    // close, Cancel, the hide or a map change drops the pass (true: the worker's stop flag is set
    // and nothing more of it goes out). The page's network lock goes with the worker: back at its
    // end, or once a dropped one has ended.
    void startPassTalk(const QString& name, std::function<void()> work, std::function<void(bool dropped)> then,
                       std::shared_ptr<const void> keep);
    void dropPassTalk();
    void setAdapterSettings(PMU* record, QComboBox* children, QComboBox* characterizations);
    void noteAddedKXA(PMU* record, const RVZone* zone);

    void sharedIntro_page_setup();
    void usbConnect_page_setup();
    void usbAccess_page_setup();
    void sharedIdentify_page_setup();
    void sharedConfig_page_setup();
    void sharedProgram_page_setup();
    void usbDisconnect_page_setup();
    void snEntry_page_setup();
    void sharedLater_page_setup();
    void discover_page_setup();

    std::unique_ptr<Ui_AddFixturesDialog> m_ui;
    // The characterizations this dialog owns: read from files or copied from the map.
    QList<FixtureCharacterization*> m_readCharacterizations;
    // Those of them copied from the map, while offered.
    QList<const FixtureCharacterization*> m_mapCharacterizationCopies;
    int m_passDepth = 0;
    std::function<void()> m_pendingClose;
    // The pass's conversation while its worker runs, and the pass's end.
    QPointer<PressWork> m_passPress;
    std::function<void(bool)> m_passThen;
};
