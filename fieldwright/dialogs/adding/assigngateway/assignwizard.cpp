#include "assignwizard.h"

#include <QEvent>
#include <QPixmap>

#include "awchoosepage.h"
#include "awconnectpage.h"
#include "awglobals.h"
#include "awidentifypage.h"
#include "awmanualpage.h"
#include "awprogrampage.h"

AssignWizard::AssignWizard(RVModel* model, QList<QString> nwids, DialogHost& host, QWidget* parent)
    : QWizard(parent), m_model(model)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setObjectName(QStringLiteral("AssignWizard"));
    resize(640, 480);
    setWizardStyle(QWizard::ModernStyle);
    retranslate();
    setWindowTitle(tr("Assign a Lighting Gateway to a Network"));
    setPixmap(QWizard::LogoPixmap, QPixmap(assigngateway::pictureFor(g_aw_Gateway)));

    m_choosePage = new AWChoosePage(this);
    m_connectPage = new AWConnectPage(model, this);
    m_identifyPage = new AWIdentifyPage(model, nwids, this);
    m_programPage = new AWProgramPage(model, this);
    m_manualPage = new AWManualPage(model, nwids, this);
    m_programPage->m_mainWindow = &host;
    m_manualPage->m_mainWindow = &host;
    m_manualPage->setFinalPage(true);
    setPage(ChoosePage, m_choosePage);
    setPage(ConnectPage, m_connectPage);
    setPage(IdentifyPage, m_identifyPage);
    setPage(ProgramPage, m_programPage);
    setPage(ManualPage, m_manualPage);

    setButtonLayout({QWizard::Stretch, QWizard::CancelButton, QWizard::NextButton, QWizard::FinishButton});
}

AssignWizard::~AssignWizard()
{
    g_aw_Gateway = nullptr;
}

void AssignWizard::retranslate()
{
    setWindowTitle(tr("Wizard"));
}

void AssignWizard::changeEvent(QEvent* event)
{
    QWizard::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
