#include "dialogpatterns.h"

#include <QPalette>
#include <QRegularExpressionValidator>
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
