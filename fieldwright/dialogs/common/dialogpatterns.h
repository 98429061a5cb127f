#pragma once
// Input patterns the dialogs share, and the colour of their status labels.

#include <Qt>

class QRegularExpression;
class QRegularExpressionValidator;
class QWidget;

// Sets the widget's window-text colour (black for normal text, red for warnings).
void setColor(QWidget* widget, Qt::GlobalColor color);
extern const QRegularExpression versionStrRE;
extern const QRegularExpression nameRegex;
extern QRegularExpressionValidator* const nameValidator;
