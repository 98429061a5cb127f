#pragma once
// Second page of the sync and verify wizard: finds the gateways the chosen
// fixtures need, gives each fixture to the worker of its gateway or of the
// shared USB adapter, and shows the counts, one row per worker and the log.

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWizardPage>

#include <memory>

#include "fixturerecordcopies.h"
#include "pushwizardop.h"

class AdapterMark;
class DiscoveryAgent;
class EmberGateway;
class GatewayDiscovery;
class PMU;
class PushWUpdateThread;
class QGridLayout;
class QLabel;
class QProgressBar;
class QTextEdit;
class RVModel;

class PushWUpdatePage : public QWizardPage
{
    Q_OBJECT

public:
    using PUSHWIZARDOP = PushWizardOp::PUSHWIZARDOP;

    // Rounds of the gateway discovery.
    static constexpr int s_discoveryRoundMs = 1000;
    static constexpr int s_discoveryRounds = 10;

    PushWUpdatePage(RVModel* model, PUSHWIZARDOP op, QWidget* wizard);
    ~PushWUpdatePage() override;

    void initializePage() override;
    bool isComplete() const override;
    void update_page_begin_updating_fixtures();
    void update_reset_ui();
    void reportLightBarErrors();
    void handleCancel();
    // Escape or a close: the run is cancelled and the wizard goes once its workers have ended.
    void handleClose();

    // Read by tests: the workers still running.
    QList<PushWUpdateThread*> workers() const;
    // The own joins and leaves of the run's USB workers; null when none was started.
    std::shared_ptr<AdapterMark> adapterMark() const { return m_adapterMark; }
    DiscoveryAgent* discoveryAgent() const { return m_da.get(); }

signals:
    void sigMapChanged();

public slots:
    void update_discover_gateways();
    void slotUseGateways(bool use);
    void printToLogBlack(QString text, bool logFileOnly);
    void printToLogGreen(QString text, bool logFileOnly);
    void printToLogRed(QString text, bool logFileOnly);
    void printToLogMagenta(QString text, bool logFileOnly);
    void qLabelSetText(QLabel* label, QString text);
    void qProgressBarSetMaximum(QProgressBar* bar, int maximum);
    void qProgressBarSetValue(QProgressBar* bar, int value);
    // A fixture of the run by its key: the record of g_pushw_pmuList it names.
    void fixtureSucceeded(RecordKey fixture);
    void fixtureFailed(RecordKey fixture);
    void slotUpdateThreadFinished();
    void slotShowHappyHolidaysDialog(QDateTime clock);
    void slotShowNeedCoordinationDialog(QString nwid);
    void slotShowBifurcatedNetworkDialog();
    void slotFoundBadLightBar(unsigned long sn);

private:
    void printToLog(const QString& text, bool logFileOnly, const QColor& color);
    void setComplete(bool complete);
    void setRetryEnabled(bool on);
    void showCounts();
    // One worker's row of the grid, at that grid row.
    void addRow(int gridRow, QLabel*& label, QProgressBar*& bar);
    PushWUpdateThread* startWorker(const QString& name, class Gateway* gateway, int gridRow, QList<PMU*> pmus);
    // The worker that sent the current signal, or null.
    PushWUpdateThread* askingWorker() const;

    RVModel* m_model;
    PUSHWIZARDOP m_op;
    bool m_complete = false;
    int m_lightBarCount = 0;
    QList<unsigned long> m_lightBarSerials;
    std::unique_ptr<DiscoveryAgent> m_da;
    GatewayDiscovery* m_discovery = nullptr;
    EmberGateway* m_usbGateway = nullptr;
    int m_total = 0;
    int m_discoveryAttempt = 0;
    PushWUpdateThread* m_usbThread = nullptr;
    std::shared_ptr<AdapterMark> m_adapterMark;
    QList<PushWUpdateThread*> m_threads;
    int m_succeeded = 0;
    int m_failed = 0;
    bool m_cancelled = false;
    bool m_closeAsked = false;
    bool m_useGateways = true;
    bool m_allStatic = false;
    QList<quint64> m_gatewaySNs;
    bool m_gatewayProblem = false;
    bool m_sampleRowDeleted = false;
    // The gateway each map record of the run had before the run bound it to one of its own
    // (of m_da, or the adapter): given back before m_da deletes its gateways, and when the
    // page goes. The workers talk through copies that keep the run's.
    QHash<PMU*, Gateway*> m_gatewaysBefore;
    void giveBackGateways();
    QColor m_color;

    QLabel* update_total_label = nullptr;
    QProgressBar* update_total_progressBar = nullptr;
    QGridLayout* update_gridLayout = nullptr;
    QLabel* update_exampleNetwork_label = nullptr;
    QProgressBar* update_exampleNetwork_progressBar = nullptr;
    QTextEdit* update_log_textEdit = nullptr;
};
