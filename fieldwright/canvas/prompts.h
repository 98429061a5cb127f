#pragma once
// The one road of every modal question, message box and file chooser of the
// program. The installed Prompts answers them; tests install their own.

#include <QKeySequence>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

class QWidget;

// One message box as the caller wants it shown.
struct PromptRequest
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Extra key sequences of buttons (Discard on Ctrl+D).
    QList<QPair<QMessageBox::StandardButton, QKeySequence>> shortcuts;
    // Own texts of buttons (Ok shown as "Replace").
    QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
    // Modal to the parent window only.
    bool windowModal = false;
    // The box is at least this wide (0: as wide as its texts make it).
    int minimumWidth = 0;
};

// One file chooser as the caller wants it shown.
struct FileRequest
{
    enum Mode { Open, Save, Folder };
    Mode mode = Open;
    QString caption;
    QString dir;
    QString filter;
};

// One line of text asked for, masked for passwords.
struct TextRequest
{
    QString title;
    QString label;
    QString text;
    bool password = false;
};

// One number asked for, within a range.
struct NumberRequest
{
    QString title;
    QString label;
    double value = 0;
    double minimum = 0;
    double maximum = 100;
    int decimals = 2;
    double step = 1;
};

class Prompts
{
public:
    virtual ~Prompts();

    // Runs the box modally; the button chosen, NoButton when it was closed.
    virtual QMessageBox::StandardButton ask(QWidget* parent, const PromptRequest& request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString chooseFile(QWidget* parent, const FileRequest& request) = 0;
    // The text entered; empty when cancelled (then ok, when given, is false).
    virtual QString askText(QWidget* parent, const TextRequest& request, bool* ok = nullptr);
    // The number entered; ok is false when cancelled.
    virtual double askNumber(QWidget* parent, const NumberRequest& request, bool* ok);

    // The installed layer; the widget boxes and choosers until another is installed.
    static Prompts& instance();
    // Installs a layer (not owned); null puts the widget one back.
    static void install(Prompts* prompts);
    // Call before a prompt's exec(): once shown it comes to the front with the
    // keyboard focus, also where no window manager hands the focus over.
    static void activateWhenShown(QWidget* prompt);

    // Shorthands over ask().
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
};

// The real boxes and choosers of the toolkit.
class WidgetPrompts : public Prompts
{
public:
    QMessageBox::StandardButton ask(QWidget* parent, const PromptRequest& request) override;
    QString chooseFile(QWidget* parent, const FileRequest& request) override;
};
