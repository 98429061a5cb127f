#pragma once
// The network chooser of the service dialogs: "Default Network", a group list
// and a frequency list, stepped by two buttons and the keys U and D, from
// which the dialog forms the network identifier it acts on.

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLayout;
class QToolButton;
class QWidget;

class NetworkChooser : public QObject
{
    Q_OBJECT

public:
    // The chooser's widgets; the dialogs find them by these object names.
    // checkBox, label and step buttons may be null in dialogs without them.
    struct Widgets
    {
        QCheckBox* netDefault_checkBox = nullptr;
        QLabel* snEntry_other_label = nullptr;
        QComboBox* netGroup_comboBox = nullptr;
        QComboBox* netFreq_comboBox = nullptr;
        QToolButton* networkUp_toolButton = nullptr;
        QToolButton* networkDown_toolButton = nullptr;
        QLabel* status_label = nullptr;
        QLayout* row = nullptr;  // check box, label, lists and buttons in one row
    };
    struct Options
    {
        bool defaultCheckBox = true;
        bool stepButtons = true;
        // The group list starts with "FDN" (the factory default network), which disables the frequency list.
        bool fdnGroup = false;
        int freqMaxWidth = 65;
    };
    // Makes the widgets as children of parent with their object names; the
    // caller places row (which it then owns) and status_label in its own layout.
    static Widgets buildForm(QWidget* parent, const Options& options);
    static Widgets buildForm(QWidget* parent) { return buildForm(parent, Options()); }

    // Binds to widgets already built (by buildForm or a dialog's own form);
    // connects the check box, the step buttons and an "FDN" group itself.
    NetworkChooser(const Widgets& widgets, const Options& options, QObject* parent = nullptr);
    NetworkChooser(const Widgets& widgets, QObject* parent = nullptr) : NetworkChooser(widgets, Options(), parent) {}

    const Widgets& widgets() const { return m_w; }

    // "A" to "H" (after "FDN" when asked) and "01" to "16", each with "E" when encrypted.
    void createNetworkCombos(bool encrypted);
    // Preselects nwid: the factory default network checks "Default Network"
    // (or selects "FDN"); another valid one selects its group and frequency;
    // an invalid one keeps the selection.
    void setupNetworkCombos(const QString& nwid);
    // The identifier the lists and the check box name now.
    QString targetNwid() const;
    bool isDefaultChecked() const;

    void stepUp();
    void stepDown();
    // U steps up, D steps down (even while "Default Network" is checked);
    // true when the key was one of them. The dialog passes every key on.
    bool handleKey(QKeyEvent* event);

public slots:
    void on_netDefault_checkBox_stateChanged(int state);

private:
    void step(int by);
    void updateEnabled();
    int firstGroupEntry() const { return m_options.fdnGroup ? 1 : 0; }

    Widgets m_w;
    Options m_options;
};
