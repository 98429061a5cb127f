#pragma once
// Connect page of the gateway assignment wizard: finds the Ethernet lighting
// gateways on the machine's networks by a discovery broadcast on each
// interface every 2000 ms until one answers, lists them, blinks one (it joins
// network A01) and takes the chosen one for the next pages.

#include <QPointer>
#include <QWizardPage>

#include <memory>

class DiscoveryAgent;
class PressWork;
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
    // What a press's worker holds: the agent owns the gateways it talks to.
    std::shared_ptr<const void> keepAgent() const;
    void listGateways(const QList<QPointer<QObject>>& found, const QList<bool>& read);

    RVModel* m_model;
    bool m_found = false;
    std::shared_ptr<DiscoveryAgent> m_agent;
    // The reads of the gateways found and a blink, each on a worker (PressWork::startThen).
    QPointer<PressWork> m_reading;
    QPointer<PressWork> m_blinking;
    KXClockTimer* m_pollTimer = nullptr;
    QLabel* variable_label = nullptr;
    QLabel* variable_label_2 = nullptr;
    QComboBox* gw_comboBox = nullptr;
    QPushButton* rescan_pushButton = nullptr;
    QPushButton* blink_pushButton = nullptr;
};
