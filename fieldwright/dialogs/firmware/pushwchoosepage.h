#pragma once
// First page of the sync and verify wizard: the fixtures that may take part,
// chosen one by one in the table, by zone or by network. Keeps the choice in
// g_pushw_pmuList and turns its check boxes into the run's options on Next.

#include <QList>
#include <QUuid>
#include <QWizardPage>

#include "pushwizardop.h"

class PMU;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class RVModel;

class PushWChoosePage : public QWizardPage
{
    Q_OBJECT

public:
    using PUSHWIZARDOP = PushWizardOp::PUSHWIZARDOP;

    PushWChoosePage(RVModel* model, PUSHWIZARDOP op, QWidget* wizard);
    ~PushWChoosePage() override;

    void setSelectedPMUList(QList<QUuid>& uuids);
    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    void prepareDefaults();
    void rebuildTargetList();
    // The encryption rule for one fixture; a refused item (when given) is greyed out.
    bool validateReEncryption(PMU* pmu, QTableWidgetItem* item);
    void autoSelect();
    void undoInitializePage();

signals:
    void sigMapChanged();
    void sigUseGateways(bool use);

public slots:
    void on_light_radioButton_toggled(bool checked);
    void on_zone_radioButton_toggled(bool checked);
    void on_network_radioButton_toggled(bool checked);
    void on_zone_comboBox_activated(int index);
    void on_network_comboBox_activated(int index);
    void on_light_tableWidget_itemSelectionChanged();
    void on_telegesisOnly_checkBox_toggled(bool checked);
    void slotPageShouldBeVisible();

private:
    void buildForm();
    // The fixture may be chosen in its present state (the table, zone and network ways alike).
    bool passesStateRule(PMU* pmu) const;
    bool encryptionAllows(PMU* pmu) const;
    void radioToggled(bool checked);

    RVModel* m_model;
    PUSHWIZARDOP m_op;
    QList<QUuid> m_selectedUuids;
    QTableWidgetItem* m_firstSelected = nullptr;

    QLabel* label = nullptr;
    QRadioButton* light_radioButton = nullptr;
    QTableWidget* light_tableWidget = nullptr;
    QRadioButton* zone_radioButton = nullptr;
    QComboBox* zone_comboBox = nullptr;
    QRadioButton* network_radioButton = nullptr;
    QComboBox* network_comboBox = nullptr;
    QLabel* summary_label = nullptr;
    QCheckBox* telegesisOnly_checkBox = nullptr;
    QCheckBox* resetLights_checkBox = nullptr;
    QCheckBox* onlyChangeNetworks_checkBox = nullptr;
    QCheckBox* issueTargetedWirelessReset_checkBox = nullptr;
    QCheckBox* correctWQL2PowerRegisters_checkBox = nullptr;
    QCheckBox* boostWQL2MinDim_checkBox = nullptr;
    QCheckBox* sensorTesting_checkBox = nullptr;
    QComboBox* sensorTesting_comboBox = nullptr;
};
