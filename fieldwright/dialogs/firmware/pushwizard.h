#pragma once
// "Sync Fixtures with Map" and "Verify Fixtures against Map": the choice of
// fixtures, then the run over one worker per radio. Retry runs the failed
// fixtures again; closing the wizard makes the shared adapter leave its network.

#include <QList>
#include <QUuid>
#include <QWizard>

#include <memory>

#include "pushwizardop.h"

class AppNapSuspender;
class PushWChoosePage;
class PushWUpdatePage;
class RVModel;

class PushWizard : public QWizard, public PushWizardOp
{
    Q_OBJECT

public:
    PushWizard(RVModel* model, PUSHWIZARDOP op, QWidget* parent = nullptr);
    ~PushWizard() override;

    void setSelectedPMUList(QList<QUuid>& uuids);
    void reject() override;

    PushWChoosePage* choosePage() const { return m_choosePage; }
    PushWUpdatePage* updatePage() const { return m_updatePage; }

signals:
    // The map changed (the main window marks it modified).
    void sigMapChanged();

public slots:
    void slotCustomButtonClicked(int which);

protected:
    void changeEvent(QEvent* event) override;

private:
    RVModel* m_model;
    PUSHWIZARDOP m_op;
    PushWChoosePage* m_choosePage = nullptr;
    PushWUpdatePage* m_updatePage = nullptr;
    std::unique_ptr<AppNapSuspender> m_appNap;
};
