#pragma once
// The demonstration window's controls, built by setupUi and captioned by
// retranslateUi under the translation context "DemoWindow".

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTabWidget;
class QWidget;

class Ui_DemoWindow
{
public:
    QAction* actionReset = nullptr;
    QAction* actionDemoHelp = nullptr;
    QAction* actionSwitchToFieldwright = nullptr;
    QWidget* centralWidget = nullptr;
    QLabel* m_logoLabel = nullptr;
    QPushButton* m_joinButton = nullptr;
    QLabel* nsLabel = nullptr;
    QLabel* m_networkStatusLabel = nullptr;
    QPushButton* m_selectFixtureButton = nullptr;
    QLabel* fsnLabel = nullptr;
    QLabel* m_fixtureSNLabel = nullptr;
    QTabWidget* m_modeTabWidget = nullptr;
    QWidget* tab_manual = nullptr;
    QLabel* label_13 = nullptr;
    QLabel* label_2 = nullptr;
    QSlider* m_manualSlider = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* m_dimmingValueLabel = nullptr;
    QWidget* tab_auto = nullptr;
    QLabel* label_7 = nullptr;
    QLabel* label_10 = nullptr;
    QSlider* m_activeSlider = nullptr;
    QLabel* m_activeLabel = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_9 = nullptr;
    QSlider* m_inactiveSlider = nullptr;
    QLabel* m_inactiveLabel = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* m_delayComboBox = nullptr;
    QLabel* label = nullptr;
    QComboBox* rampUpComboBox = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* rampDownComboBox = nullptr;
    QLabel* label_14 = nullptr;
    QLabel* daylight_label = nullptr;
    QCheckBox* m_dhEnabledCheckBox = nullptr;
    QPushButton* m_daylightButton = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* menuTools = nullptr;
    QStatusBar* m_statusBar = nullptr;

    // Builds the controls in their initial states; binds the window's "on_"
    // slots by name last, so that building calls none of them.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);
};
