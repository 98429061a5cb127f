#pragma once
// "Join Network": the demonstration's choice of wireless network (the factory
// default one, or a group and a frequency) and of tabletop mode. It talks to
// no device; the window builds the network from the four answers.

#include <QDialog>
#include <QString>

class Ui_DemoJoinDialog;

class DemoJoinDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DemoJoinDialog(QWidget* parent = nullptr);
    ~DemoJoinDialog() override;

    bool getUseDefaultNetwork() const;
    bool getEnableTabletop() const;
    // The lists' texts, whichever network is chosen: "A" to "H", "01" to "16".
    QString getNetworkGroup() const;
    QString getNetworkFreq() const;

    // Keeps the group and frequency positions for the next start.
    void aboutToQuit();

public slots:
    void on_m_factoryDefaultRadioButton_toggled(bool checked);

private:
    Ui_DemoJoinDialog* ui;
};
