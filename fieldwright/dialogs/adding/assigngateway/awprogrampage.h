#pragma once
// Program page of the gateway assignment wizard: the record of the chosen
// gateway goes into the map on the chosen network, then the gateway gets its
// name. A record of the same serial leaves the map only once the new one is
// in and, where a name is sent, the gateway acknowledged it.

#include <QWizardPage>

class DialogHost;
class QLabel;
class QProgressBar;
class QWidget;
class RVModel;

class AWProgramPage : public QWizardPage
{
    Q_OBJECT

public:
    AWProgramPage(RVModel* model, QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override { return -1; }

    DialogHost* m_mainWindow = nullptr;

signals:
    void sigMapChanged();

private:
    bool program();
    void status(const QString& text, int progress);

    RVModel* m_model;
    QLabel* _fixed_label = nullptr;
    QWidget* _pmu_widget = nullptr;
    QLabel* _name_label = nullptr;
    QLabel* name_label = nullptr;
    QLabel* _network_label = nullptr;
    QLabel* network_label = nullptr;
    QProgressBar* status_progressBar = nullptr;
    QLabel* status_label = nullptr;
};
