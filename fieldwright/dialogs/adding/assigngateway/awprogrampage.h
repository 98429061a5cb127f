#pragma once
// Program page of the gateway assignment wizard: the record of the chosen
// gateway goes into the map on the chosen network, then the gateway gets its
// name. A record of the same serial leaves the map only once the new one is
// in and, where a name is sent, the gateway acknowledged it.

#include <QPointer>
#include <QWizardPage>

#include <memory>

class DialogHost;
class PressWork;
class QLabel;
class QProgressBar;
class QWidget;
class RVModel;

class AWProgramPage : public QWizardPage
{
    Q_OBJECT

public:
    AWProgramPage(RVModel* model, QWidget* parent = nullptr);
    ~AWProgramPage() override;

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override { return -1; }
    // The name's write is under way (Finish pressed, its end not yet taken).
    bool isProgramming() const;

    DialogHost* m_mainWindow = nullptr;

signals:
    void sigMapChanged();

private:
    struct Pending;
    // The map changed and the name's write started on a worker; false: nothing changed.
    bool program();
    // At the write's end (window's thread).
    void programmed(bool written, bool real);
    // The map as it was, for a program that did not end (the wizard closed meanwhile).
    void undoPending();
    void status(const QString& text, int progress);

    RVModel* m_model;
    std::unique_ptr<Pending> m_pending;
    QPointer<PressWork> m_program;
    // The write ended well: the next validatePage() (the accept's) lets the wizard finish.
    bool m_programmed = false;
    QLabel* _fixed_label = nullptr;
    QWidget* _pmu_widget = nullptr;
    QLabel* _name_label = nullptr;
    QLabel* name_label = nullptr;
    QLabel* _network_label = nullptr;
    QLabel* network_label = nullptr;
    QProgressBar* status_progressBar = nullptr;
    QLabel* status_label = nullptr;
};
