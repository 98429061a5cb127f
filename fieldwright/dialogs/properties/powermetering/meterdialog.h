#pragma once
// Creates or edits one power meter of the map: name, type, serial number,
// Modbus address, CT size, phases, the device it hangs on and its meter
// group, which can be made on the spot. OK writes the record only when every
// entry passes.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "heldrecord.h"

class Meter;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class RVModel;
class SensorGroup;

class MeterDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_maxNameLength = 32;
    static constexpr int s_maxDescLength = 256;
    // Item data of the group list's fixed entries.
    static constexpr int s_defaultGroupData = -1;
    static constexpr int s_createGroupData = -2;

    MeterDialog(RVModel* model, Meter* meter, bool isNew, QWidget* parent = nullptr);
    ~MeterDialog() override;

    QString getName() const;
    QString getMeterType() const;
    QString getSerialNumber() const;
    QString getDescription() const;
    // The address field as a decimal number, 0 when it is not one.
    int getModbusAddress() const;
    // The CT field in amperes (single precision), with a point or the
    // locale's decimal separator; ok is false when it is not a number.
    double getCTSize(bool* ok = nullptr) const;
    QUuid getMBGatewayUuid() const;
    // The id of the meter group named like the current group entry, or 0.
    quint32 getGroupID();

    struct Form
    {
        QLabel* name_label = nullptr;
        QLineEdit* name_lineEdit = nullptr;
        QLabel* type_label = nullptr;
        QComboBox* type_comboBox = nullptr;
        QLabel* serialNumber_label = nullptr;
        QLineEdit* serialNumber_lineEdit = nullptr;
        QLabel* modbusAddr_label = nullptr;
        QLineEdit* modbusAddr_lineEdit = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* ctSize_label = nullptr;
        QLineEdit* ctSize_lineEdit = nullptr;
        QLabel* label = nullptr;
        QLabel* gateway_label_2 = nullptr;
        QComboBox* phases_comboBox = nullptr;
        QLabel* gateway_label = nullptr;
        QComboBox* gateway_comboBox = nullptr;
        QLabel* meterGroup_label = nullptr;
        QComboBox* group_comboBox = nullptr;
        QLabel* description_label = nullptr;
        QTextEdit* description_textEdit = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void on_buttonBox_accepted();
    void on_group_comboBox_currentIndexChanged(int index);

private:
    void buildForm();
    void populateGroupComboxBox();
    void populatePhasesComboBox();
    void populateModbusGatewayComboBox();
    void fillFields();
    void updateOKButton();
    void selectGroupEntry(int index);
    // The map's meter group (type 1) of exactly that name, or null.
    SensorGroup* meterGroupByName(const QString& name) const;

    RVModel* m_model;
    // Looked up at each use: the map may free the meter while the dialog is open.
    HeldRecord<Meter> m_meter;
    bool m_isNew;
    bool m_setUp = false;
    // The form's entries as it opened: OK writes into an edited meter only what the user changed.
    enum Entry { GroupEntry, SerialEntry, NameEntry, TypeEntry, AddressEntry, CtEntry, GatewayEntry, DescriptionEntry,
                 PhasesEntry };
    QStringList formEntries() const;
    QStringList m_formAtOpen;
};
