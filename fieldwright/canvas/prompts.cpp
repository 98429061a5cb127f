/*
 * Builds and runs the toolkit's message boxes, input dialogs and file choosers behind the
 * replaceable Prompts interface. The static shorthands fill a PromptRequest and hand it to
 * instance(), which is the installed layer or a built-in WidgetPrompts, whose ask() turns the
 * request into a QMessageBox. Text and number questions have default bodies in the base class, so
 * a layer must supply just ask() and chooseFile(). ask() consults the current PromptAsker both
 * before and after the box runs.
 */
#include "prompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QSpacerItem>
#include <QTimer>

#include "promptasker.h"

namespace {

// Borrowed: a layer must be taken out with install(nullptr) before it is destroyed. Null stands
// for the widget layer.
Prompts* s_installed = nullptr;

QMessageBox::StandardButton box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    PromptRequest r;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return Prompts::instance().ask(parent, r);
}

}  // namespace

Prompts::~Prompts() = default;

QString Prompts::askText(QWidget* parent, const TextRequest& request, bool* ok)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, request.title, request.label,
                                               request.password ? QLineEdit::Password : QLineEdit::Normal,
                                               request.text, &accepted);
    if (ok)
        *ok = accepted;
    // An accepted empty line and a cancel both give an empty string; ok tells them apart.
    return accepted ? text : QString();
}

double Prompts::askNumber(QWidget* parent, const NumberRequest& request, bool* ok)
{
    bool accepted = false;
    const double value = QInputDialog::getDouble(parent, request.title, request.label, request.value, request.minimum,
                                                 request.maximum, request.decimals, &accepted, Qt::WindowFlags(),
                                                 request.step);
    if (ok)
        *ok = accepted;
    // Unlike askText, a cancel is not turned into a blank value here: the number is whatever
    // getDouble returned, so ok has to be looked at.
    return value;
}

Prompts& Prompts::instance()
{
    static WidgetPrompts widgets;
    return s_installed ? *s_installed : widgets;
}

void Prompts::install(Prompts* prompts)
{
    s_installed = prompts;
}

void Prompts::activateWhenShown(QWidget* prompt)
{
    // The zero timer fires once an event loop runs, which for ask() is the one exec() starts, so
    // the box is shown by then. With prompt as its context the call is dropped if the box is
    // destroyed first.
    QTimer::singleShot(0, prompt, [prompt] {
        prompt->raise();
        prompt->activateWindow();
    });
}

QMessageBox::StandardButton Prompts::warning(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    return box(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompts::critical(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return box(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton Prompts::information(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return box(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton WidgetPrompts::ask(QWidget* parent, const PromptRequest& request)
{
    // Its asker waits no more: nobody would take the answer.
    if (PromptAsker::withdrawnNow())
        return QMessageBox::NoButton;
    QMessageBox mb(request.icon, request.title, request.text, request.buttons, parent);
    if (!request.informativeText.isEmpty())
        mb.setInformativeText(request.informativeText);
    if (request.defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(request.defaultButton);
    for (const auto& [which, keys] : request.shortcuts) {
        // button() gives null for a button the box was not given, so such entries are skipped.
        if (QAbstractButton* b = mb.button(which))
            b->setShortcut(keys);
    }
    for (const auto& [which, text] : request.buttonTexts) {
        if (QAbstractButton* b = mb.button(which))
            b->setText(text);
    }
    if (request.windowModal)
        mb.setWindowModality(Qt::WindowModal);
    if (request.minimumWidth > 0) {
        // A box takes the width of its texts; a zero-high spacer in a row of
        // its own under them, across every column, keeps it from being narrower.
        if (auto* grid = qobject_cast<QGridLayout*>(mb.layout()))
            grid->addItem(new QSpacerItem(request.minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          grid->rowCount(), 0, 1, grid->columnCount());
    }
    activateWhenShown(&mb);
    // Has to come before exec(), which does not return until the box is closed; withdraw() could
    // not reach the box otherwise.
    PromptAsker::closeWithAsker(&mb);
    const int result = mb.exec();
    // A withdrawal rejects the box, and exec() may then report its escape button, such as Cancel.
    // Asking again keeps that from passing as the user's choice.
    if (PromptAsker::withdrawnNow())
        return QMessageBox::NoButton;
    return static_cast<QMessageBox::StandardButton>(result);
}

QString WidgetPrompts::chooseFile(QWidget* parent, const FileRequest& request)
{
    switch (request.mode) {
    case FileRequest::Open:
        return QFileDialog::getOpenFileName(parent, request.caption, request.dir, request.filter);
    case FileRequest::Save:
        return QFileDialog::getSaveFileName(parent, request.caption, request.dir, request.filter);
    case FileRequest::Folder:
        return QFileDialog::getExistingDirectory(parent, request.caption, request.dir);
    }
    return {};
}
