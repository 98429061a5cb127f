#pragma once
// "Assign a Lighting Gateway to a Network": puts one Ethernet lighting gateway
// into the map, tied to one of the given networks, either discovered on the
// LAN (connect, identify and program pages) or typed in (manual page).

#include <QList>
#include <QString>
#include <QWizard>

class AWChoosePage;
class AWConnectPage;
class AWIdentifyPage;
class AWManualPage;
class AWProgramPage;
class DialogHost;
class RVModel;

class AssignWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId { ChoosePage = 0, ConnectPage = 1, IdentifyPage = 2, ProgramPage = 3, ManualPage = 4 };

    // nwids: the networks that may receive a gateway. parent: the host's window.
    AssignWizard(RVModel* model, QList<QString> nwids, DialogHost& host, QWidget* parent = nullptr);
    ~AssignWizard() override;

    AWChoosePage* choosePage() const { return m_choosePage; }
    AWConnectPage* connectPage() const { return m_connectPage; }
    AWIdentifyPage* identifyPage() const { return m_identifyPage; }
    AWProgramPage* programPage() const { return m_programPage; }
    AWManualPage* manualPage() const { return m_manualPage; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    RVModel* m_model;
    AWChoosePage* m_choosePage = nullptr;
    AWConnectPage* m_connectPage = nullptr;
    AWIdentifyPage* m_identifyPage = nullptr;
    AWProgramPage* m_programPage = nullptr;
    AWManualPage* m_manualPage = nullptr;
};
