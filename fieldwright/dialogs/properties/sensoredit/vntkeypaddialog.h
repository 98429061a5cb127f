#pragma once
// Edits one wall keypad of the cloud platform: name, description and zone. A
// zone on another network moves the keypad there through the shared USB
// adapter, on a worker.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

#include "heldrecord.h"

class LevKeypad;
class PressWork;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class RVModel;

class VntKeypadDialog : public QDialog
{
    Q_OBJECT

public:
    VntKeypadDialog(RVModel* model, LevKeypad* keypad, QWidget* parent = nullptr);
    ~VntKeypadDialog() override;

    struct Form
    {
        QStackedWidget* stackedWidget = nullptr;
        QWidget* edit_page = nullptr;
        QWidget* program_page = nullptr;
        QLineEdit* name_lineEdit = nullptr;
        QLineEdit* serialNumber_lineEdit = nullptr;
        QComboBox* zone_comboBox = nullptr;
        QLineEdit* description_lineEdit = nullptr;
        QLabel* warning_label = nullptr;
        QPushButton* editCancel_pushButton = nullptr;
        QPushButton* editAction_pushButton = nullptr;
        QLabel* syncRequired_label = nullptr;
        QLabel* tempRhWarning_label = nullptr;
        QRadioButton* syncNowWireless_radioButton = nullptr;
        QRadioButton* syncLater_radioButton = nullptr;
        QLabel* status_label = nullptr;
        QPushButton* syncBack_pushButton = nullptr;
        QPushButton* syncCancel_pushButton = nullptr;
        QPushButton* syncAction_pushButton = nullptr;
    };
    Form* ui;

    bool changesRequireSyncing();
    void saveNonSyncChanges();

public slots:
    void slotUpdateActionButton();
    void on_editAction_pushButton_pressed();
    void on_editCancel_pushButton_pressed();
    void on_syncAction_pushButton_pressed();
    void on_syncBack_pushButton_pressed();
    void on_syncCancel_pushButton_pressed();
    void slotWirelessConnectAndProgram();

public:
    // Worker: joins nwid through the shared adapter and lets it settle; status gets the
    // page's lines. False when it did not join or the worker was stopped.
    static bool joinNetwork(const QString& nwid, const std::function<void(const QString&)>& status);

private:
    void buildForm();
    void buildZoneComboBox();
    void showStatus(const QString& text, bool failure);
    void offerRetry(const QString& failure);
    // The keypad, or null after telling the user it left the map (once) and closing.
    LevKeypad* keypad();
    // The map's road tells before the keypad is freed: a sync at work is ended.
    void keypadGone();

    RVModel* m_model;
    // Looked up at each use: the map may free the keypad while the dialog is open.
    HeldRecord<LevKeypad> m_keypad;
    bool m_toldGone = false;
    // The form as it opened: the record takes only what the user changed.
    QString m_openName;
    QString m_openDescription;
    int m_openZoneEntry = -1;
    bool m_programmed = false;
    QPointer<PressWork> m_syncPress;  // the wireless road at work
};
