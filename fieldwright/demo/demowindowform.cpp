#include "demowindowform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("DemoWindow", text);
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLabel* picture(QWidget* parent, const char* name, const char* resource)
{
    QLabel* l = makeLabel(parent, name);
    l->setPixmap(QPixmap(QLatin1String(resource)));
    return l;
}

QSlider* levelSlider(QWidget* parent, const char* name, int value)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, 100);
    s->setValue(value);
    s->setTracking(true);
    s->setTickPosition(QSlider::TicksAbove);
    s->setTickInterval(5);
    s->setMinimumWidth(300);
    return s;
}

QLabel* percentLabel(QWidget* parent, const char* name)
{
    QLabel* l = makeLabel(parent, name);
    l->setFixedWidth(50);
    return l;
}

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setFixedWidth(120);
    return c;
}

}  // namespace

void Ui_DemoWindow::setupUi(QMainWindow* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("DemoWindow"));
    window->resize(683, 494);

    actionReset = new QAction(window);
    actionReset->setObjectName(QStringLiteral("actionReset"));
    actionDemoHelp = new QAction(window);
    actionDemoHelp->setObjectName(QStringLiteral("actionDemoHelp"));
    actionSwitchToFieldwright = new QAction(window);
    actionSwitchToFieldwright->setObjectName(QStringLiteral("actionSwitchToFieldwright"));

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto* layout = new QVBoxLayout(centralWidget);

    auto* logoRow = new QHBoxLayout();
    m_logoLabel = picture(centralWidget, "m_logoLabel", ":/DemoIcons/KX_Logo.png");
    m_logoLabel->setMaximumSize(200, 75);
    logoRow->addWidget(m_logoLabel);
    logoRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(logoRow);

    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(16);
    m_joinButton = new QPushButton(centralWidget);
    m_joinButton->setObjectName(QStringLiteral("m_joinButton"));
    grid->addWidget(m_joinButton, 0, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1);
    nsLabel = makeLabel(centralWidget, "nsLabel");
    grid->addWidget(nsLabel, 0, 2);
    m_networkStatusLabel = makeLabel(centralWidget, "m_networkStatusLabel");
    m_networkStatusLabel->setFrameShape(QFrame::NoFrame);
    grid->addWidget(m_networkStatusLabel, 0, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->setColumnStretch(3, 1);  // the longest network names stay whole
    m_selectFixtureButton = new QPushButton(centralWidget);
    m_selectFixtureButton->setObjectName(QStringLiteral("m_selectFixtureButton"));
    m_selectFixtureButton->setEnabled(false);
    grid->addWidget(m_selectFixtureButton, 1, 0);
    fsnLabel = makeLabel(centralWidget, "fsnLabel");
    grid->addWidget(fsnLabel, 1, 2);
    m_fixtureSNLabel = makeLabel(centralWidget, "m_fixtureSNLabel");
    grid->addWidget(m_fixtureSNLabel, 1, 3, 1, 2);
    layout->addLayout(grid);

    m_modeTabWidget = new QTabWidget(centralWidget);
    m_modeTabWidget->setObjectName(QStringLiteral("m_modeTabWidget"));

    tab_manual = new QWidget();
    tab_manual->setObjectName(QStringLiteral("tab_manual"));
    auto* manual = new QGridLayout(tab_manual);
    label_13 = picture(tab_manual, "label_13", ":/DemoIcons/icon_lightbulb.png");
    manual->addWidget(label_13, 0, 0);
    label_2 = makeLabel(tab_manual, "label_2");
    manual->addWidget(label_2, 0, 1);
    m_manualSlider = levelSlider(tab_manual, "m_manualSlider", 100);
    m_manualSlider->setEnabled(false);
    manual->addWidget(m_manualSlider, 0, 2, 1, 2);
    m_dimmingValueLabel = percentLabel(tab_manual, "m_dimmingValueLabel");
    manual->addWidget(m_dimmingValueLabel, 0, 4);
    QFont small;
    small.setPointSize(9);
    label_3 = makeLabel(tab_manual, "label_3");
    label_3->setFont(small);
    label_3->setAlignment(Qt::AlignCenter);
    manual->addWidget(label_3, 1, 2);
    label_4 = makeLabel(tab_manual, "label_4");
    label_4->setFont(small);
    label_4->setAlignment(Qt::AlignCenter);
    manual->addWidget(label_4, 1, 3);
    manual->setRowStretch(2, 1);
    m_modeTabWidget->addTab(tab_manual, QString());

    tab_auto = new QWidget();
    tab_auto->setObjectName(QStringLiteral("tab_auto"));
    auto* automatic = new QGridLayout(tab_auto);
    label_7 = picture(tab_auto, "label_7", ":/DemoIcons/icon_lightbulb.png");
    automatic->addWidget(label_7, 0, 0);
    label_10 = makeLabel(tab_auto, "label_10");
    automatic->addWidget(label_10, 0, 1);
    m_activeSlider = levelSlider(tab_auto, "m_activeSlider", 100);
    m_activeSlider->setEnabled(false);
    automatic->addWidget(m_activeSlider, 0, 2, 1, 3);
    m_activeLabel = percentLabel(tab_auto, "m_activeLabel");
    automatic->addWidget(m_activeLabel, 0, 5);

    label_8 = picture(tab_auto, "label_8", ":/DemoIcons/icon_lightbulb_off.png");
    automatic->addWidget(label_8, 1, 0);
    label_9 = makeLabel(tab_auto, "label_9");
    automatic->addWidget(label_9, 1, 1);
    m_inactiveSlider = levelSlider(tab_auto, "m_inactiveSlider", 10);
    m_inactiveSlider->setEnabled(false);
    automatic->addWidget(m_inactiveSlider, 1, 2, 1, 3);
    m_inactiveLabel = percentLabel(tab_auto, "m_inactiveLabel");
    automatic->addWidget(m_inactiveLabel, 1, 5);

    label_12 = picture(tab_auto, "label_12", ":/DemoIcons/icon_time.png");
    automatic->addWidget(label_12, 2, 0);
    label_5 = makeLabel(tab_auto, "label_5");
    automatic->addWidget(label_5, 2, 1);
    m_delayComboBox = combo(tab_auto, "m_delayComboBox");
    m_delayComboBox->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 9; ++i)
        m_delayComboBox->addItem(QString());
    automatic->addWidget(m_delayComboBox, 2, 2);

    label = makeLabel(tab_auto, "label");
    automatic->addWidget(label, 3, 1);
    rampUpComboBox = combo(tab_auto, "rampUpComboBox");
    automatic->addWidget(rampUpComboBox, 3, 2);
    label_6 = makeLabel(tab_auto, "label_6");
    automatic->addWidget(label_6, 3, 3);
    rampDownComboBox = combo(tab_auto, "rampDownComboBox");
    automatic->addWidget(rampDownComboBox, 3, 4);

    label_14 = picture(tab_auto, "label_14", ":/DemoIcons/icon_sun.png");
    automatic->addWidget(label_14, 4, 0);
    daylight_label = makeLabel(tab_auto, "daylight_label");
    automatic->addWidget(daylight_label, 4, 1);
    m_dhEnabledCheckBox = new QCheckBox(tab_auto);
    m_dhEnabledCheckBox->setObjectName(QStringLiteral("m_dhEnabledCheckBox"));
    automatic->addWidget(m_dhEnabledCheckBox, 4, 2);
    m_daylightButton = new QPushButton(tab_auto);
    m_daylightButton->setObjectName(QStringLiteral("m_daylightButton"));
    m_daylightButton->setMinimumHeight(32);
    automatic->addWidget(m_daylightButton, 4, 3);
    automatic->setColumnStretch(6, 1);
    m_modeTabWidget->addTab(tab_auto, QString());
    layout->addWidget(m_modeTabWidget);
    window->setCentralWidget(centralWidget);

    m_menuBar = new QMenuBar(window);
    m_menuBar->setObjectName(QStringLiteral("m_menuBar"));
    menuTools = new QMenu(m_menuBar);
    menuTools->setObjectName(QStringLiteral("menuTools"));
    window->setMenuBar(m_menuBar);
    m_statusBar = new QStatusBar(window);
    m_statusBar->setObjectName(QStringLiteral("m_statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    window->setStatusBar(m_statusBar);
    m_menuBar->addAction(menuTools->menuAction());
    menuTools->addAction(actionReset);
    menuTools->addAction(actionDemoHelp);
    menuTools->addSeparator();
    menuTools->addAction(actionSwitchToFieldwright);

    retranslateUi(window);
    m_modeTabWidget->setCurrentIndex(1);
    m_delayComboBox->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(window);
}

void Ui_DemoWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("Tabletop Demo"));
    actionReset->setText(tr("Reset Fixture via USB..."));
    actionDemoHelp->setText(tr("Tabletop Demo Quick Start..."));
    actionSwitchToFieldwright->setText(tr("Switch to Fieldwright"));
    m_joinButton->setText(tr("Join..."));
    nsLabel->setText(tr("Network Status:"));
    m_networkStatusLabel->setText(tr("No Wireless Adapter"));
    m_selectFixtureButton->setText(tr("Select Fixture..."));
    fsnLabel->setText(tr("Fixture Serial #:"));
    m_fixtureSNLabel->setText(tr("--------"));
    m_modeTabWidget->setTabText(m_modeTabWidget->indexOf(tab_manual), tr("Manual"));
    m_modeTabWidget->setTabText(m_modeTabWidget->indexOf(tab_auto), tr("Automatic"));
    label_2->setText(tr("Level:"));
    label_3->setText(tr("0"));
    label_4->setText(tr("100"));
    m_dimmingValueLabel->setText(tr("100%"));
    label_10->setText(tr("Active:"));
    m_activeLabel->setText(tr("100%"));
    label_9->setText(tr("Inactive:"));
    m_inactiveLabel->setText(tr("10%"));
    label_5->setText(tr("Delay:"));
    const char* delays[] = {"30 sec.", "1 min.", "2 min.", "3 min.", "5 min.",
                            "10 min.", "15 min.", "30 min.", "Always On"};
    for (int i = 0; i < 9; ++i)
        m_delayComboBox->setItemText(i, tr(delays[i]));
    label->setText(tr("Ramp Up:"));
    label_6->setText(tr("     Ramp Down:"));
    daylight_label->setText(tr("Daylight:"));
    m_dhEnabledCheckBox->setText(tr("Enabled"));
    m_daylightButton->setText(tr("Calibrate..."));
    menuTools->setTitle(tr("Tools"));
}
