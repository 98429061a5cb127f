/*
 * Shows a read-only page of release headings, built as HTML in code each time the dialog is
 * constructed. Each heading carries the same general sentence, so a new release needs only a
 * change to the loop bounds in notesDocument().
 */
#include "releasenotesdialog.h"

#include <QDialogButtonBox>
#include <QStringList>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Every release, newest first, with its changes one per line.
QString notesDocument()
{
    QStringList releases;
    // Counting down puts the newest first: 4.0.9 to 4.0.0, then 3.9 to 3.0, then 2.24 to 2.10, 35
    // headings in all.
    for (int patch = 9; patch >= 0; --patch)
        releases << QStringLiteral("4.0.%1").arg(patch);
    for (int minor = 9; minor >= 0; --minor)
        releases << QStringLiteral("3.%1").arg(minor);
    for (int minor = 24; minor >= 10; --minor)
        releases << QStringLiteral("2.%1").arg(minor);
    QString html;
    for (const QString& version : releases) {
        // One arg() call fills both places, so the translated text is not searched for
        // placeholders itself.
        html += QStringLiteral("<p><b>%1%2</b></p>").arg(version, QObject::tr(" Release Notes:"));
        html += QStringLiteral("<p>%1</p>")
                    .arg(QObject::tr("Fixes and improvements to commissioning, maps and device tools."));
    }
    return html;
}

}  // namespace

ReleaseNotesDialog::ReleaseNotesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReleaseNotesDialog"));
    setWindowTitle(tr("Release Notes"));
    resize(805, 545);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextEdit(this);
    text->setObjectName(QStringLiteral("textEdit"));
    text->setReadOnly(true);
    text->setHtml(notesDocument());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
