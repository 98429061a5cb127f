#pragma once
// Input patterns the dialogs share, and the colour of their status labels.

#include <Qt>

class QPlainTextEdit;
class QRegularExpression;
class QRegularExpressionValidator;
class QWidget;

// Sets the widget's window-text colour (black for normal text, red for warnings).
void setColor(QWidget* widget, Qt::GlobalColor color);
// Keeps a description box at most max characters long: the surplus just
// typed or pasted before the cursor goes, or the start when the cursor is
// within the surplus. Call from the box's textChanged.
void limitPlainText(QPlainTextEdit* edit, int max);
extern const QRegularExpression versionStrRE;
extern const QRegularExpression nameRegex;
extern QRegularExpressionValidator* const nameValidator;
