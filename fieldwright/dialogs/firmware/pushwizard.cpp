#include "pushwizard.h"

#include <QAbstractButton>

#include "appnapsuspender.h"
#include "closework.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxworker.h"
#include "pushwchoosepage.h"
#include "pushwizardglobals.h"
#include "pushwupdatepage.h"
#include "pushwupdatethread.h"

namespace {

constexpr int s_chooseId = 0;
constexpr int s_updateId = 1;

}  // namespace

PushWizard::PushWizard(RVModel* model, PUSHWIZARDOP op, QWidget* parent)
    : QWizard(parent), m_model(model), m_op(op), m_appNap(std::make_unique<AppNapSuspender>())
{
    setObjectName(QStringLiteral("PushWizard"));
    resize(705, 480);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveCustomButton1, true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    g_pushw_pmuList.clear();
    g_pushw_failedPmuList.clear();

    switch (op) {
    case SYNC:
        setWindowTitle(tr("Sync Fixtures with Map"));
        setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/Icons/Sync48.png")));
        break;
    case VERIFY:
        setWindowTitle(tr("Verify Fixtures against Map"));
        setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/Icons/Verify48.png")));
        break;
    default:
        setWindowTitle(tr("ERROR"));
        return;
    }

    m_choosePage = new PushWChoosePage(model, op, this);
    m_updatePage = new PushWUpdatePage(model, op, this);
    setPage(s_chooseId, m_choosePage);
    setPage(s_updateId, m_updatePage);
    connect(m_choosePage, &PushWChoosePage::sigMapChanged, this, &PushWizard::sigMapChanged);
    connect(m_updatePage, &PushWUpdatePage::sigMapChanged, this, &PushWizard::sigMapChanged);
    connect(m_choosePage, &PushWChoosePage::sigUseGateways, m_updatePage, &PushWUpdatePage::slotUseGateways);

    setButtonText(QWizard::CustomButton1, tr("Retry"));
    setButtonText(QWizard::CustomButton2, tr("Cancel"));
    setButtonText(QWizard::CustomButton3, tr("Auto Select"));
    setOption(QWizard::HaveCustomButton1, true);
    setOption(QWizard::HaveCustomButton2, true);
    setOption(QWizard::HaveCustomButton3, true);
    connect(this, &QWizard::customButtonClicked, this, &PushWizard::slotCustomButtonClicked);
    // No Back and no wizard Cancel: the run page cannot return to the choice.
    setButtonLayout({QWizard::CustomButton3, QWizard::Stretch, QWizard::CustomButton2, QWizard::CustomButton1,
                     QWizard::NextButton, QWizard::FinishButton});
    button(QWizard::CustomButton1)->setObjectName(QStringLiteral("retry_pushButton"));
    button(QWizard::CustomButton2)->setObjectName(QStringLiteral("cancel_pushButton"));
    button(QWizard::CustomButton3)->setObjectName(QStringLiteral("autoSelect_pushButton"));
    button(QWizard::CustomButton1)->setEnabled(false);

    m_appNap->suspend();
}

PushWizard::~PushWizard()
{
    m_appNap->resume();
    // What the run leaves of the adapter: its USB workers' own joins, unmoved since; a run that
    // used no adapter, the adapter's network as the close finds it.
    std::shared_ptr<AdapterMark> mark = m_updatePage ? m_updatePage->adapterMark() : nullptr;
    if (!mark) {
        mark = std::make_shared<AdapterMark>();
        mark->set(GlobalGateway::Instance()->holdGateway());
    }
    // Pages first: the run page hands its workers off without waiting for them.
    if (m_updatePage) {
        removePage(s_updateId);
        delete m_updatePage;
    }
    if (m_choosePage) {
        removePage(s_chooseId);
        delete m_choosePage;
    }
    // Nothing is taken from a worker that still runs: the adapter leaves its network after it,
    // unless a run begun since has moved it (that run's network stays), on a thread of its own.
    // Within the bound of this close, however long the others take.
    const qint64 closed = CloseWork::closedAt();
    KXWorker::whenHandedOffEnded(GlobalGateway::Instance(),
                                 [mark, closed] { AdapterMark::leaveOffThread(mark, closed); });
}

void PushWizard::setSelectedPMUList(QList<QUuid>& uuids)
{
    if (m_choosePage)
        m_choosePage->setSelectedPMUList(uuids);
}

void PushWizard::reject()
{
    if (currentId() == s_updateId && m_updatePage) {
        m_updatePage->handleClose();
        // The window answers while the workers end (within the workers' bound); one that has
        // not by then does not hold the window: it is handed off when the wizard goes.
        if (!m_updatePage->workers().isEmpty())
            KXClock::current()->singleShot(KXWorker::s_stopMs, this, [this] {
                if (isVisible() && m_updatePage && !m_updatePage->workers().isEmpty())
                    QDialog::reject();
            });
        return;
    }
    QWizard::reject();
}

void PushWizard::slotCustomButtonClicked(int which)
{
    switch (which) {
    case QWizard::CustomButton3:
        if (currentId() == s_chooseId && m_choosePage)
            m_choosePage->autoSelect();
        break;
    case QWizard::CustomButton2:
        if (currentId() == s_updateId && m_updatePage)
            m_updatePage->handleCancel();
        else
            reject();
        break;
    case QWizard::CustomButton1:
        if (currentId() != s_updateId || !m_updatePage)
            break;
        g_pushw_pmuList = g_pushw_failedPmuList;
        g_pushw_failedPmuList.clear();
        m_updatePage->initializePage();
        break;
    default:
        break;
    }
}

void PushWizard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}
