#pragma once
// "Select Fixture": the demonstration's choice of its one fixture, discovered
// through the window's adapter or typed as a serial number. Connect reaches
// the fixture and, for an adapter whose DALI children are all characterizable,
// writes the chosen characterization into them before it accepts.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class FixtureCharacterization;
class Gateway;
class PMU;
class PressWork;
class Ui_DemoFixtureDialog;

class DemoFixtureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DemoFixtureDialog(QWidget* parent = nullptr);
    ~DemoFixtureDialog() override;

    // keep (the adapter's holder) lives while an exchange of the dialog's uses the adapter.
    void setGateway(Gateway* gateway, std::shared_ptr<const void> keep = {});
    // Hands over the record of the last successful Connect; the caller owns
    // it, and the dialog forgets it.
    PMU* getPMU();
    // The network was left: its fixtures are gone from the list.
    void handleLeaveNetwork();
    // Keeps the serial number field for the next start.
    void aboutToQuit();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Which way of choosing Connect uses: the field (true) or the list.
    bool useSerialNumber() const { return m_useSerialNumber; }
    const QList<FixtureCharacterization*>& fixtureCharacterizations() const { return m_fixtureCharacterizations; }
    // Whether a Connect's exchanges are at work (on a worker; the dialog continues at their end).
    bool isConnecting() const;

public slots:
    void slotPMUDiscovered(PMU* pmu);
    void slotPMUDiscoverTimeout();
    void on_m_discoverButton_clicked();
    void on_m_snLineEdit_textChanged(const QString& text);
    void updateControls();
    void tryConnect();

private:
    void drawAttentionTo(QWidget* widget);
    bool getSerialNumberForConnect(unsigned long& sn);
    // Reaches the fixture sn on a worker; accepts at the end when it is connected.
    void verifyConnect(unsigned long sn);
    // The connection's steps on the worker, up to the characterization choice.
    struct Probe;
    static void probe(Probe& p);
    // Writes the chosen characterization into every DALI child on a worker, then accepts.
    void writeCharacterization(const std::shared_ptr<Probe>& p, qint32 mindim, const QList<qint32>& curve);
    void connected(const std::shared_ptr<Probe>& p);
    void loadInternalFixtureConfigurations();
    void loadUserFixtureConfigurations();
    // Takes fc into the list unless an equal one is there; otherwise deletes it.
    void addFixtureCharacterizationIfUnique(FixtureCharacterization* fc);
    void connectError(const QString& text, const QString& title = QString());

    Ui_DemoFixtureDialog* ui;
    PMU* m_pmu = nullptr;
    Gateway* m_gateway = nullptr;
    std::shared_ptr<const void> m_keep;
    // The Connect at work, if any.
    QPointer<PressWork> m_connect;
    bool m_useSerialNumber = false;
    QList<FixtureCharacterization*> m_fixtureCharacterizations;
};
