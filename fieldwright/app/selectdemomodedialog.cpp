/*
 * Asks for one of two applications and leaves the answer in m_choice. Buttons and shortcut keys
 * both set m_choice first and then close the dialog with reject(), so the dialog's result code
 * says nothing about the choice. Closing it another way, such as with Escape, leaves m_choice at
 * 0.
 */
#include "selectdemomodedialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHBoxLayout* centred(QWidget* w)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(w);
    row->addStretch();
    return row;
}

}  // namespace

SelectDemoModeDialog::SelectDemoModeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDemoModeDialog"));
    setWindowTitle(tr("Application Mode"));
    // Naming the hints one by one leaves out the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    resize(786, 370);
    QFont big = font();
    big.setPointSize(24);
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(tr("Which application would you like to use?"), this);
    question->setFont(big);
    question->setAlignment(Qt::AlignCenter);
    layout->addWidget(question);
    auto* demo = new QPushButton(tr("Tabletop Demo"), this);
    demo->setObjectName(QStringLiteral("tabletopDemo_pushButton"));
    auto* commissioning = new QPushButton(tr("Fieldwright"), this);
    commissioning->setObjectName(QStringLiteral("fieldwright_pushButton"));
    for (QPushButton* b : {demo, commissioning}) {
        b->setFont(big);
        // With neither button default nor auto-default, a stray Enter does not pick an
        // application.
        b->setAutoDefault(false);
        b->setDefault(false);
        layout->addStretch();
        layout->addLayout(centred(b));
    }
    layout->addStretch();
    // The dialog filters its own events. A key that the focused button ignores is passed up to the
    // dialog, so the shortcuts work with the focus on a button too.
    installEventFilter(this);
    QMetaObject::connectSlotsByName(this);
}

void SelectDemoModeDialog::on_tabletopDemo_pushButton_pressed()
{
    m_choice = 1;
    reject();
}

void SelectDemoModeDialog::on_fieldwright_pushButton_pressed()
{
    m_choice = 2;
    reject();
}

bool SelectDemoModeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_C || key == Qt::Key_T) {
            // Same numbers as the button slots: C gives 2, T gives 1.
            m_choice = key == Qt::Key_C ? 2 : 1;
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
