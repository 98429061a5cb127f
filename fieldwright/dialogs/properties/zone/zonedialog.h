#pragma once
// Edits one zone, several zones at once, or completes a zone the map has just
// added: network, temperature, room, behaviour bits and the default profile.

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QString>

#include "heldrecord.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RVModel;
class RVZone;

class ZoneDialog : public QDialog
{
    Q_OBJECT

public:
    // outsideGroupA: the window's marker for networks outside group A; kept, unused.
    ZoneDialog(RVModel* model, const QList<RVZone*>& zones, bool isNew, bool outsideGroupA,
               QWidget* parent = nullptr);
    ~ZoneDialog() override;

    void createNetworkCombos(bool encrypted);
    // Seconds of a delay or speed text ("1h:5m:10s", "90s", "90"); -1 when it does not read.
    static qint64 parseDelayStr(const QString& text);
    // The dialog's own delay text: 90 gives "01m:30s", 4515 "1h:15m:15s".
    static QString delayToStr(qint64 seconds);

    QMessageBox::StandardButton allowActiveBelow20Percent();
    QMessageBox::StandardButton allowSlowRampUpSpeed(int inactiveLevel);

    struct Form
    {
        QLabel* manyZones_label = nullptr;
        QLabel* zoneName_label = nullptr;
        QLineEdit* zoneName_lineEdit = nullptr;
        QComboBox* zoneNetworkGroup_comboBox = nullptr;
        QComboBox* zoneNetworkFreq_comboBox = nullptr;
        QComboBox* zoneTemp_comboBox = nullptr;
        QComboBox* zoneRoom_comboBox = nullptr;
        QLabel* zoneDesc_label = nullptr;
        QPlainTextEdit* zoneDesc_plainTextEdit = nullptr;
        QCheckBox* emergencyLighting_checkBox = nullptr;
        QCheckBox* ignoreOccupancySensors_checkBox = nullptr;
        QLineEdit* zoneActive_lineEdit = nullptr;
        QLineEdit* zoneInactive_lineEdit = nullptr;
        QLineEdit* zoneDelay_lineEdit = nullptr;
        QLabel* delayHint_label = nullptr;
        QLineEdit* rampUpSpeed_lineEdit = nullptr;
        QLineEdit* rampDownSpeed_lineEdit = nullptr;
        QLabel* warn1_label = nullptr;
        QLabel* warn2_label = nullptr;
        QCheckBox* coordinationEnabled_checkBox = nullptr;
        QCheckBox* dhEnabled_checkBox = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

signals:
    void sigMapChanged();

public slots:
    void on_zoneRoom_comboBox_currentIndexChanged(int index);
    void on_zoneDesc_plainTextEdit_textChanged();
    void on_ignoreOccupancySensors_checkBox_stateChanged(int state);
    void on_emergencyLighting_checkBox_stateChanged(int state);
    void on_coordinationEnabled_checkBox_stateChanged(int state);
    void on_dhEnabled_checkBox_stateChanged(int state);
    void on_buttonBox_accepted();

private:
    void buildForm();
    void loadZones();
    void selectRoomByName(const QString& name);
    void leaveTriState(QCheckBox* box);
    // Index of the room list entry whose text is exactly text, or -1.
    int roomEntry(const QString& text) const;

    RVModel* m_model;
    // Looked up at each use: the map may free a zone while the dialog is open.
    HeldRecords<RVZone> m_zones;
    bool m_isNew;
    bool m_outsideGroupA;
    bool m_filled = false;
    int m_firstRoomEntry = 0;
    int m_roomEntryCount = 0;
};
