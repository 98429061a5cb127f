// The pages' wiring, and each road's pages as far as the frame goes: they
// show with their header; the roads' own work fills them in.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"

namespace {


}  // namespace

void AddFixturesDialog::sharedIdentify_page_setup()
{
    for (QPushButton* cancel : {m_ui->sharedIdentify_new_cancel_pushButton, m_ui->sharedIdentify_existing_cancel_pushButton,
                                m_ui->sharedIdentify_usbOnly_cancel_pushButton})
        connect(cancel, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    // The four buttons share one slot, which asks sender() which was clicked. A new button that
    // should lead elsewhere needs its own comparison there.
    for (QPushButton* next : {m_ui->sharedIdentify_new_next_pushButton, m_ui->sharedIdentify_existing_yes_pushButton,
                              m_ui->sharedIdentify_existing_no_pushButton, m_ui->sharedIdentify_usbOnly_next_pushButton})
        connect(next, &QPushButton::clicked, this, &AddFixturesDialog::sharedIdentify_page_finish);
}

void AddFixturesDialog::sharedConfig_page_setup()
{
    // The mode is read once, here, and only that mode's buttons and name field are connected.
    // m_replaceMode therefore has to be set before this setup runs.
    QPushButton* cancel = m_replaceMode ? m_ui->sharedConfigReplacing_cancel_pushButton : m_ui->sharedConfig_cancel_pushButton;
    QPushButton* program =
        m_replaceMode ? m_ui->sharedConfigReplacing_programNow_pushButton : m_ui->sharedConfig_programNow_pushButton;
    QLineEdit* name = m_replaceMode ? m_ui->sharedConfigReplacing_newName_lineEdit : m_ui->sharedConfig_newName_lineEdit;
    connect(cancel, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    connect(program, &QPushButton::clicked, this, &AddFixturesDialog::sharedConfig_page_finish);
    // textEdited reports the user's typing but not setText, so code that fills in the name has to
    // refresh the buttons itself.
    connect(name, &QLineEdit::textEdited, this, &AddFixturesDialog::sharedConfig_page_updateButtons);
    // A pass makes a new record unless the existing-fixture button is checked, so this makes a new
    // record the default.
    m_ui->sharedConfig_new_radioButton->setChecked(true);
    // setValidator takes no ownership, and the serial-number page's name field uses the same
    // validator, so it has to outlive all three fields.
    m_ui->sharedConfig_newName_lineEdit->setValidator(nameValidator);
    m_ui->sharedConfigReplacing_newName_lineEdit->setValidator(nameValidator);
}

void AddFixturesDialog::sharedProgram_page_setup()
{
    // The passes relabel this button "Done" at their end; it stays connected to reject under
    // either text.
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Cancel"));
    connect(m_ui->sharedProgram_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    // Retry runs the whole pass again from its start, not from the step that failed. That works
    // because a failed pass takes its new record out of the map or puts the old values back.
    if (m_replaceMode)
        connect(m_ui->sharedProgram_retry_pushButton, &QPushButton::clicked, this,
                &AddFixturesDialog::sharedProgramReplacing_page_start);
    else
        connect(m_ui->sharedProgram_retry_pushButton, &QPushButton::clicked, this,
                &AddFixturesDialog::sharedProgram_page_start);
    connect(m_ui->sharedProgram_addAnother_pushButton, &QPushButton::clicked, this,
            &AddFixturesDialog::sharedProgram_page_finish);
    // Replace mode has a single fixture to replace, so there is no next one to add.
    m_ui->sharedProgram_addAnother_pushButton->setHidden(m_replaceMode);
}

void AddFixturesDialog::snEntry_page_setup()
{
    connect(m_ui->snEntry_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    connect(m_ui->snEntry_addProgramLater_pushButton, &QPushButton::clicked, this,
            &AddFixturesDialog::snEntry_page_finish_program_later);
    connect(m_ui->snEntry_fixtureSN_lineEdit, &QLineEdit::textEdited, this, &AddFixturesDialog::snEntry_page_checkSN);
    connect(m_ui->snEntry_fixtureName_lineEdit, &QLineEdit::textEdited, this, &AddFixturesDialog::snEntry_page_checkSN);
    for (QLabel* warning : {m_ui->snEntry_snExists_label, m_ui->snEntry_nameExists_label}) {
        setColor(warning, Qt::red);
        warning->hide();
    }
    // The group and frequency choices count only when the default network is not used: checked
    // passes true and disables all three widgets, unchecked enables them.
    const auto otherNetwork = [this](bool isDefault) {
        m_ui->snEntry_other_label->setEnabled(!isDefault);
        m_ui->snEntry_netGroup_comboBox->setEnabled(!isDefault);
        m_ui->snEntry_netFreq_comboBox->setEnabled(!isDefault);
    };
    connect(m_ui->snEntry_netDefault_checkBox, &QCheckBox::toggled, this, otherNetwork);
    // toggled fires only on a change, so the state the box starts with has to be applied by hand.
    otherNetwork(m_ui->snEntry_netDefault_checkBox->isChecked());
    m_ui->snEntry_fixtureName_lineEdit->setValidator(nameValidator);
}

void AddFixturesDialog::sharedLater_page_setup()
{
    connect(m_ui->sharedLater_done_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::closeDownDialog);
    connect(m_ui->sharedLater_addAnother_pushButton, &QPushButton::clicked, this,
            &AddFixturesDialog::sharedLater_page_finish);
    m_ui->sharedLater_addAnother_pushButton->setHidden(m_replaceMode);
}

// ---- identify, configure and program

void AddFixturesDialog::sharedIdentify_page_finish()
{
    // Null when this is called directly and not through a signal; neither comparison below then
    // matches, and the fixture is treated as accepted.
    QObject* from = sender();
    if (!validatedForCurrentEncryptionStatus())
        return;
    // Not this fixture (or one that needs the cable only): unplug it for the next.
    if (from == m_ui->sharedIdentify_existing_no_pushButton || from == m_ui->sharedIdentify_usbOnly_next_pushButton)
        usbDisconnect_page_start();
    else if (m_replaceMode)
        sharedConfigReplacing_page_start();
    else
        sharedConfig_page_start();
}

void AddFixturesDialog::sharedProgram_page_finish()
{
    // The next fixture is added the way this one was. On the cable the programmed fixture has to
    // be unplugged first, so that road goes to the disconnect page; with no road chosen the page
    // stays and an error is logged.
    switch (m_path) {
    case Discover:
        discover_page_rebuild_table_list();
        discover_page_start();
        break;
    case SnEntry: snEntry_page_start(); break;
    case Usb: usbDisconnect_page_start(); break;
    case None: KXDebug(1, "void AddFixturesDialog::sharedProgram_page_finish()") << "ERROR"; break;
    }
}

// ---- serial-number road

void AddFixturesDialog::sharedLater_page_finish()
{
    snEntry_page_start();
}
