#pragma once
// The window's hold on its add-mode wizard, and the modal replace-mode run.

#include <QPointer>

#include "addfixtureshandle.h"

class AddFixturesDialog;
class DialogHost;
class QWidget;
class RVModel;

class AddFixturesDialogHandle : public AddFixturesHandle
{
public:
    // Makes the add-mode wizard (hidden) for the window parent.
    AddFixturesDialogHandle(QWidget* parent, RVModel* model, DialogHost& host);
    ~AddFixturesDialogHandle() override;

    void showAt(const QPointF& at) override;
    bool isVisible() const override;
    void hide() override;
    void reset() override;
    PMU* getBlinkerPMU() const override;
    void interruptBlink() override;
    void setPMUSelectedReceiver(std::function<void(PMU*)> receiver) override;
    bool passRunning() const override;
    void setPassRunningReceiver(std::function<void(bool running)> receiver) override;

    AddFixturesDialog* dialog() const;
    // The wizard kept for host, if a handle holds one.
    static AddFixturesDialogHandle* keptFor(const DialogHost& host);

    // Runs a replace-mode wizard for pmu modally in the host's modal frame;
    // true when the new fixture took its place.
    static bool runReplaceFixture(QWidget* parent, RVModel* model, DialogHost& host, PMU* pmu);
    bool runReplaceFixture(PMU* pmu);

private:
    QPointer<AddFixturesDialog> m_dialog;
    QWidget* m_parent;
    RVModel* m_model;
    DialogHost& m_host;
};
