#pragma once
// "Select Fixture": the demonstration's choice of its one fixture, discovered
// through the window's adapter or typed as a serial number. Connect reaches
// the fixture and, for an adapter whose DALI children are all characterizable,
// writes the chosen characterization into them before it accepts.

#include <QDialog>
#include <QList>
#include <QString>

class FixtureCharacterization;
class Gateway;
class PMU;
class Ui_DemoFixtureDialog;

class DemoFixtureDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DemoFixtureDialog(QWidget* parent = nullptr);
    ~DemoFixtureDialog() override;

    void setGateway(Gateway* gateway);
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
    bool verifyConnect(unsigned long sn);
    void loadInternalFixtureConfigurations();
    void loadUserFixtureConfigurations();
    // Takes fc into the list unless an equal one is there; otherwise deletes it.
    void addFixtureCharacterizationIfUnique(FixtureCharacterization* fc);
    void connectError(const QString& text, const QString& title = QString());

    Ui_DemoFixtureDialog* ui;
    PMU* m_pmu = nullptr;
    Gateway* m_gateway = nullptr;
    bool m_useSerialNumber = false;
    QList<FixtureCharacterization*> m_fixtureCharacterizations;
};
