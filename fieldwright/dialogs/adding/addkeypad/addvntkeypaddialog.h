#pragma once
// Adds one wireless wall keypad to the map: found by its typed serial number
// and a connect, or by discovery over the shared USB adapter; blinked while
// it is the one held; named, put in a zone, and added for later programming
// or programmed over the air at once.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

class DialogHost;
class EmberGateway;
class KXClockTimer;
class LevKeypad;
class LevKeypad_Remote;
class PressWork;
class QCloseEvent;
class QLabel;
class QTableWidgetItem;
class RVModel;
class Ui_AddVntKeypadDialog;
struct networkFoundResultWithRssi;

class AddVntKeypadDialog : public QDialog
{
    Q_OBJECT

public:
    // host: the window's crosshair; parent: the prompts' and the dialog's parent.
    AddVntKeypadDialog(RVModel* model, DialogHost& host, QWidget* parent);
    ~AddVntKeypadDialog() override;

    Ui_AddVntKeypadDialog* ui() const { return m_ui.get(); }
    LevKeypad_Remote* heldKeypad() const { return m_keypadRemote.get(); }
    quint64 keypadEui64() const { return m_keypadEui64; }
    bool isDiscovering() const { return m_discovering; }
    // The join or its settle, a discovery round's request, or Program Now, at work on its worker.
    bool isJoining() const;
    bool isRoundRequestOut() const;
    bool isProgramming() const;

    // The serial page's network id: the factory default network with the
    // first group entry, else group letter and frequency text.
    QString serialPageNetworkId() const;

    static void setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi);

public slots:
    void reject() override;
    void done(int result) override;

signals:
    void sigMapChanged();

private slots:
    void on_method_next_pushButton_pressed();
    void on_netGroup_comboBox_currentIndexChanged(int index);
    void on_serialNumber_lineEdit_textChanged(const QString& text);
    void on_connect_pushButton_pressed();
    void on_enterSerial_next_pushButton_pressed();
    void on_discover_pushButton_pressed();
    void on_scanNetworks_pushButton_pressed();
    void on_tableWidget_itemSelectionChanged();
    void on_discover_next_pushButton_pressed();
    void on_program_later_pushButton_pressed();
    void on_program_pushButton_pressed();
    void on_sharedProgram_retry_pushButton_pressed();
    void on_sharedProgram_addAnother_pushButton_pressed();
    void on_method_cancel_pushButton_pressed();
    void on_enterSerial_cancel_pushButton_pressed();
    void on_discover_cancel_pushButton_pressed();
    void on_name_cancel_pushButton_pressed();
    void on_sharedProgram_cancel_pushButton_pressed();

    void slot_connectToKeypad();
    void slot_startDiscovering();
    void slot_programKeypad();
    void slot_scanNetworks();
    void slot_clearStatusLabel();
    void slot_discoverTimeoutWaitComplete();
    void slot_keypadDiscovered(quint64 serialNumber, quint64 shortAddress);
    void slot_discoverTimeout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildAllNetworksComboBox();
    void buildDiscoveryNetworkComboBox();
    void buildZoneComboBox();
    int addScannedNetworksToComboBox(const QList<networkFoundResultWithRssi>& found);
    // Joins the network of m_extPanId and m_chMask, unless joined to it already, and lets it
    // settle; then(joined) runs at the end, unless the dialog closed first.
    void joinNetworkThen(std::function<void(bool joined)> then);
    // Connect's lookup of m_serialNumber through held, on a worker, after its join.
    void lookUpKeypad(const std::shared_ptr<EmberGateway>& held, const QString& nwid);
    LevKeypad_Remote* createNewLevKeypadRemote(quint64 serialNumber, quint16 shortAddress, const QString& nwid,
                                               EmberGateway* gateway) const;
    // Puts the record into the map; replace: a map keypad of its serial number
    // goes first, unless keep is set. True when the record is in the map.
    bool addKeypadToModel(LevKeypad* record, bool replace, bool keep);
    void discoverOnNetwork(bool join);
    void stopAnyBlinking();
    void setFinishedProgrammingButtons();
    // Program Now's end: record goes into the map when the keypad took it (programmed).
    void finishProgramming(bool programmed, std::unique_ptr<LevKeypad> record);
    bool keypadExists(quint64 serialNumber) const;
    // Releases the held keypad; its blink, when this dialog started one, is stopped first.
    void deleteAnyKeypadRemote();
    // The held keypad becomes keypad; the one held before is released.
    void holdKeypad(LevKeypad_Remote* keypad);
    // Starts the held keypad's blink, on a worker.
    void blinkHeldKeypad();
    // A join, lookup, scan or discovery request of this dialog is at work: a press that
    // needs the adapter meanwhile does nothing.
    bool adapterBusy() const;
    // The busy cursor while any of them works.
    void showWorking();
    // The discovery's request of a round, on a worker.
    void requestDiscoveryRound(const std::shared_ptr<EmberGateway>& adapter);
    void aboutToClose();
    void updateButtonStatus();
    void report(QLabel* label, const QString& text, bool error);
    void connectAdapterDiscovery(EmberGateway* adapter, bool on);
    void showDiscoverIdle();
    // Ends the discovery: the adapter's signals let go, the wait and a round's request ended.
    void endDiscovery();
    void emptyTable();
    // A new record for the held keypad from the name page; null when no keypad is held.
    std::unique_ptr<LevKeypad> makeRecord() const;
    // The zone of the current zone entry, with the warning when it is gone.
    bool chosenZoneExists();

    std::unique_ptr<Ui_AddVntKeypadDialog> m_ui;
    RVModel* m_model;
    DialogHost& m_host;
    // The adapter the held keypad talks through, kept as long as it does: pulled out, it
    // answers as a silent keypad and the keypad object never points at a freed one.
    std::shared_ptr<EmberGateway> m_keypadAdapter;
    std::unique_ptr<LevKeypad_Remote> m_keypadRemote;
    quint32 m_serialNumber = 0;
    bool m_serialValid = false;
    bool m_discovering = false;  // a round's answers count
    // A discovery runs, from Discover until it ends (Stop, complete, a failure), the wait
    // between rounds included: Stop Discovering ends it whenever pressed.
    bool m_discoveryRuns = false;
    QString m_joinedNetwork;
    quint64 m_extPanId = 0;
    quint64 m_chMask = 0;
    quint64 m_keypadEui64 = 0;
    bool m_programmingSucceeded = false;
    bool m_programmingRefused = false;
    // The held keypad's blink that this dialog started (its start on a worker, its stop a
    // clean-up handed off), shared with those workers.
    struct Blink;
    std::shared_ptr<Blink> m_blink;
    QPointer<PressWork> m_blinkPress;
    // The shared adapter's exchanges at work on their workers (PressWork::startThen).
    QPointer<PressWork> m_lookupPress;
    QPointer<PressWork> m_scanPress;
    QPointer<PressWork> m_roundPress;
    QPointer<PressWork> m_programPress;
    // The join, then its settle, on a worker.
    QPointer<PressWork> m_joinPress;
    bool m_closing = false;
    QPointF m_crosshair;
    KXClockTimer* m_waitTimer = nullptr;
};
