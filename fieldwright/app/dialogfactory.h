#pragma once
// The one road from the application shell to the dialogs it runs, so that the
// windows can be tested before a dialog exists and tests can put stand-ins in.

class BifurcationDialog;
#include <QList>
#include <QUuid>

class MainWindow;
class MapEditor;
class QWidget;

class DialogFactory
{
public:
    virtual ~DialogFactory();

    // The start-up mode dialog: 1 tabletop demonstration, 2 commissioning,
    // 0 closed without a choice.
    virtual int runSelectDemoMode(QWidget* parent) = 0;
    // The release notes of this version, modally.
    virtual void runReleaseNotes(QWidget* parent) = 0;
    // The map editor's identity, shown from and read into editor; true when accepted.
    virtual bool runRegistration(QWidget* parent, MapEditor& editor) = 0;
    // The configuration of newly added adapter fixtures, reporting map
    // changes to the window; nothing until that dialog exists.
    virtual void runKXAConfiguration(QWidget* parent, const QList<QUuid>& uuids, MainWindow* window);
    // "Map Info" with the map's last editor; null shows every field as "-".
    virtual void runMapInfo(QWidget* parent, MapEditor* editor) = 0;
    // The preferences; true when accepted (the dialog stored its settings).
    virtual bool runPreferences(QWidget* parent) = 0;
    // The filled bifurcated-network dialog, run modally; its result code.
    virtual int runBifurcation(BifurcationDialog* dialog);
    // The import template's kind (0 fixtures, 1 geometric, 2 zones) and file
    // format (0 CSV, 1 XLSX); true when accepted.
    virtual bool runTemplateType(QWidget* parent, int& type, int& format);

    // The installed factory; the real dialogs until another is installed.
    static DialogFactory& instance();
    // Installs a factory (not owned); null puts the real one back.
    static void install(DialogFactory* factory);
};

// The real dialogs.
class WidgetDialogFactory : public DialogFactory
{
public:
    int runSelectDemoMode(QWidget* parent) override;
    void runReleaseNotes(QWidget* parent) override;
    bool runRegistration(QWidget* parent, MapEditor& editor) override;
    void runMapInfo(QWidget* parent, MapEditor* editor) override;
    bool runPreferences(QWidget* parent) override;
};
