#pragma once
// Connect page of the gateway assignment wizard: finds the Ethernet lighting
// gateways on the machine's networks by a discovery broadcast on each
// interface every 2000 ms until one answers, lists them, blinks one (it joins
// network A01) and takes the chosen one for the next pages.

#include <QWizardPage>

#include <memory>

class DiscoveryAgent;
class KXClockTimer;
class QComboBox;
class QLabel;
class QPushButton;
class RVModel;

class AWConnectPage : public QWizardPage
{
    Q_OBJECT

public:
    AWConnectPage(RVModel* model, QWidget* parent = nullptr);
    ~AWConnectPage() override;

    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;

    // Interval of the discovery poll while nothing was found.
    static constexpr int s_pollMs = 2000;

public slots:
    void slotFindGWs();
    void on_rescan_pushButton_clicked();
    void on_blink_pushButton_clicked();

private:
    RVModel* m_model;
    bool m_found = false;
    std::unique_ptr<DiscoveryAgent> m_agent;
    KXClockTimer* m_pollTimer = nullptr;
    QLabel* variable_label = nullptr;
    QLabel* variable_label_2 = nullptr;
    QComboBox* gw_comboBox = nullptr;
    QPushButton* rescan_pushButton = nullptr;
    QPushButton* blink_pushButton = nullptr;
};
