#include "dialogpatterns.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QWidget>

const QRegularExpression versionStrRE(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
const QRegularExpression nameRegex(QStringLiteral("[!-~]([ -~]{0,30}[!-~])?"));
QRegularExpressionValidator* const nameValidator = new QRegularExpressionValidator(nameRegex);

void setColor(QWidget* widget, Qt::GlobalColor color)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Active, QPalette::WindowText, QBrush(color, Qt::SolidPattern));
    widget->setPalette(palette);
}

void limitPlainText(QPlainTextEdit* edit, int max)
{
    const int surplus = int(edit->toPlainText().size()) - max;
    if (surplus <= 0)
        return;
    QTextCursor cursor = edit->textCursor();
    if (cursor.position() >= surplus) {
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, surplus);
    } else {
        cursor.setPosition(0);
        cursor.setPosition(surplus, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}
