#include "addfixturesdialog_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

template <typename T>
T* make(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    stack->addWidget(p);
    return p;
}

// A row of buttons pushed to the right.
QHBoxLayout* buttonRow(QVBoxLayout* into, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    into->addLayout(row);
    return row;
}

QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

void fillChildren(QComboBox* combo)
{
    combo->addItem(QString());
    for (int i = 1; i <= 15; ++i)
        combo->addItem(QString::number(i));
}

}  // namespace

void Ui_AddFixturesDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AddFixturesDialog"));
    dialog->resize(654, 700);
    auto* top = new QVBoxLayout(dialog);

    auto* header = new QHBoxLayout;
    header_text_label = make<QLabel>(dialog, "header_text_label");
    QFont bold = header_text_label->font();
    bold.setWeight(QFont::Bold);
    header_text_label->setFont(bold);
    header_text_label->setWordWrap(true);
    header_text_label->setText(QStringLiteral("Header Text"));
    header_icon_label = make<QLabel>(dialog, "header_icon_label");
    header_icon_label->setMaximumSize(48, 48);
    header_icon_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header_icon_label->setPixmap(QPixmap(QStringLiteral(":/Icons/KX.png")));
    header->addWidget(header_text_label, 1);
    header->addWidget(header_icon_label);
    top->addLayout(header);

    // Built without a parent so that every page keeps its own default button
    // (a dialog lets only one of its buttons be default at a time).
    topLevel_stackedWidget = new QStackedWidget;
    topLevel_stackedWidget->setObjectName(QStringLiteral("topLevel_stackedWidget"));
    topLevel_stackedWidget->setFrameShape(QFrame::StyledPanel);
    topLevel_stackedWidget->setFrameShadow(QFrame::Sunken);
    topLevel_stackedWidget->setWindowTitle(QStringLiteral("AddFixturesWidget"));
    QStackedWidget* stack = topLevel_stackedWidget;

    // 0 intro
    {
        QWidget* p = sharedIntro_page = page(stack, "sharedIntro_page");
        auto* l = new QVBoxLayout(p);
        _sharedIntro_label = make<QLabel>(p, "_sharedIntro_label");
        sharedIntro_usb_radioButton = make<QRadioButton>(p, "sharedIntro_usb_radioButton");
        sharedIntro_usb_radioButton->setChecked(true);
        sharedIntro_discover_radioButton = make<QRadioButton>(p, "sharedIntro_discover_radioButton");
        _sharedIntro_label_2 = make<QLabel>(p, "_sharedIntro_label_2");
        sharedIntro_sn_radioButton = make<QRadioButton>(p, "sharedIntro_sn_radioButton");
        sharedIntro_cancel_pushButton = make<QPushButton>(p, "sharedIntro_cancel_pushButton");
        sharedIntro_next_pushButton = make<QPushButton>(p, "sharedIntro_next_pushButton");
        sharedIntro_next_pushButton->setDefault(true);
        l->addWidget(_sharedIntro_label);
        l->addWidget(sharedIntro_usb_radioButton);
        l->addWidget(sharedIntro_discover_radioButton);
        l->addSpacing(16);
        l->addWidget(_sharedIntro_label_2);
        l->addWidget(sharedIntro_sn_radioButton);
        l->addStretch(1);
        buttonRow(l, {sharedIntro_cancel_pushButton, sharedIntro_next_pushButton});
    }
    // 1 intro, replacing
    {
        QWidget* p = sharedIntroReplacing_page = page(stack, "sharedIntroReplacing_page");
        auto* l = new QVBoxLayout(p);
        _sharedIntroReplacing_label = make<QLabel>(p, "_sharedIntroReplacing_label");
        sharedIntroReplacing_usb_radioButton = make<QRadioButton>(p, "sharedIntroReplacing_usb_radioButton");
        sharedIntroReplacing_discover_radioButton = make<QRadioButton>(p, "sharedIntroReplacing_discover_radioButton");
        sharedIntroReplacing_discover_radioButton->setChecked(true);
        sharedIntroReplacing_sn_radioButton = make<QRadioButton>(p, "sharedIntroReplacing_sn_radioButton");
        sharedIntroReplacing_cancel_pushButton = make<QPushButton>(p, "sharedIntroReplacing_cancel_pushButton");
        sharedIntroReplacing_next_pushButton = make<QPushButton>(p, "sharedIntroReplacing_next_pushButton");
        sharedIntroReplacing_next_pushButton->setDefault(true);
        l->addWidget(_sharedIntroReplacing_label);
        l->addWidget(sharedIntroReplacing_usb_radioButton);
        l->addWidget(sharedIntroReplacing_discover_radioButton);
        l->addWidget(sharedIntroReplacing_sn_radioButton);
        l->addStretch(1);
        buttonRow(l, {sharedIntroReplacing_cancel_pushButton, sharedIntroReplacing_next_pushButton});
    }
    // 2 USB connect
    {
        QWidget* p = usbConnect_page = page(stack, "usbConnect_page");
        auto* l = new QVBoxLayout(p);
        _usbConnect_label = wrapped(make<QLabel>(p, "_usbConnect_label"));
        usbConnect_status_label = wrapped(make<QLabel>(p, "usbConnect_status_label"));
        usbConnect_cancel_pushButton = make<QPushButton>(p, "usbConnect_cancel_pushButton");
        usbConnect_cancel_pushButton->setFocusPolicy(Qt::NoFocus);
        l->addWidget(_usbConnect_label);
        l->addWidget(usbConnect_status_label);
        l->addStretch(1);
        buttonRow(l, {usbConnect_cancel_pushButton});
    }
    // 3 USB access
    {
        QWidget* p = usbAccess_page = page(stack, "usbAccess_page");
        auto* l = new QVBoxLayout(p);
        _usbAccess_instruction_label = make<QLabel>(p, "_usbAccess_instruction_label");
        usbAccess_progressBar = make<QProgressBar>(p, "usbAccess_progressBar");
        usbAccess_error_label = wrapped(make<QLabel>(p, "usbAccess_error_label"));
        usbAccess_error_label->setText(QStringLiteral("ERROR"));
        usbAccess_cancel_pushButton = make<QPushButton>(p, "usbAccess_cancel_pushButton");
        usbAccess_cancel_pushButton->setFocusPolicy(Qt::NoFocus);
        usbAccess_retry_pushButton = make<QPushButton>(p, "usbAccess_retry_pushButton");
        l->addWidget(_usbAccess_instruction_label);
        l->addWidget(usbAccess_progressBar);
        l->addWidget(usbAccess_error_label);
        l->addStretch(1);
        buttonRow(l, {usbAccess_cancel_pushButton, usbAccess_retry_pushButton});
    }
    // 4 identify
    {
        QWidget* p = sharedIdentify_page = page(stack, "sharedIdentify_page");
        auto* l = new QVBoxLayout(p);
        _sharedIdentify_frame = make<QGroupBox>(p, "_sharedIdentify_frame");
        auto* form = new QFormLayout(_sharedIdentify_frame);
        const auto row = [&](QLabel*& caption, const char* captionName, QLabel*& value, const char* valueName,
                             const char* placeholder) {
            caption = make<QLabel>(_sharedIdentify_frame, captionName);
            value = make<QLabel>(_sharedIdentify_frame, valueName);
            value->setText(QString::fromLatin1(placeholder));
            form->addRow(caption, value);
        };
        row(_sharedIdentify_name_label, "_sharedIdentify_name_label", sharedIdentify_name_label,
            "sharedIdentify_name_label", "name");
        row(_sharedIdentify_zone_label, "_sharedIdentify_zone_label", sharedIdentify_zone_label,
            "sharedIdentify_zone_label", "zone");
        row(_sharedIdentify_network_label, "_sharedIdentify_network_label", sharedIdentify_network_label,
            "sharedIdentify_network_label", "network");
        row(_sharedIdentify_prod_label, "_sharedIdentify_prod_label", sharedIdentify_prod_label,
            "sharedIdentify_prod_label", "product");
        row(_sharedIdentify_sn_label, "_sharedIdentify_sn_label", sharedIdentify_sn_label, "sharedIdentify_sn_label",
            "serial number");
        row(_sharedIdentify_fw_label, "_sharedIdentify_fw_label", sharedIdentify_fw_label, "sharedIdentify_fw_label",
            "firmware");
        l->addWidget(_sharedIdentify_frame);

        sharedIdentify_stackedWidget = make<QStackedWidget>(p, "sharedIdentify_stackedWidget");
        {
            QWidget* q = sharedIdentify_new_page = page(sharedIdentify_stackedWidget, "sharedIdentify_new_page");
            auto* ql = new QVBoxLayout(q);
            _sharedIdentify_new_label = wrapped(make<QLabel>(q, "_sharedIdentify_new_label"));
            sharedIdentify_new_cancel_pushButton = make<QPushButton>(q, "sharedIdentify_new_cancel_pushButton");
            sharedIdentify_new_next_pushButton = make<QPushButton>(q, "sharedIdentify_new_next_pushButton");
            sharedIdentify_new_next_pushButton->setDefault(true);
            ql->addWidget(_sharedIdentify_new_label);
            ql->addStretch(1);
            buttonRow(ql, {sharedIdentify_new_cancel_pushButton, sharedIdentify_new_next_pushButton});
        }
        {
            QWidget* q = sharedIdentify_existing_page =
                page(sharedIdentify_stackedWidget, "sharedIdentify_existing_page");
            auto* ql = new QVBoxLayout(q);
            _sharedIdentify_existing_label = wrapped(make<QLabel>(q, "_sharedIdentify_existing_label"));
            sharedIdentify_existing_cancel_pushButton =
                make<QPushButton>(q, "sharedIdentify_existing_cancel_pushButton");
            sharedIdentify_existing_no_pushButton = make<QPushButton>(q, "sharedIdentify_existing_no_pushButton");
            sharedIdentify_existing_yes_pushButton = make<QPushButton>(q, "sharedIdentify_existing_yes_pushButton");
            sharedIdentify_existing_yes_pushButton->setDefault(true);
            ql->addWidget(_sharedIdentify_existing_label);
            ql->addStretch(1);
            buttonRow(ql, {sharedIdentify_existing_cancel_pushButton, sharedIdentify_existing_no_pushButton,
                           sharedIdentify_existing_yes_pushButton});
        }
        {
            QWidget* q = sharedIdentify_usbOnly_page = page(sharedIdentify_stackedWidget, "sharedIdentify_usbOnly_page");
            auto* ql = new QVBoxLayout(q);
            _sharedIdentify_usbOnly_label = wrapped(make<QLabel>(q, "_sharedIdentify_usbOnly_label"));
            _sharedIdentify_usbOnly_label->setTextFormat(Qt::PlainText);
            _sharedIdentify_usbOnly_label->setStyleSheet(QStringLiteral("color: red;"));
            sharedIdentify_usbOnly_cancel_pushButton = make<QPushButton>(q, "sharedIdentify_usbOnly_cancel_pushButton");
            sharedIdentify_usbOnly_next_pushButton = make<QPushButton>(q, "sharedIdentify_usbOnly_next_pushButton");
            sharedIdentify_usbOnly_next_pushButton->setDefault(true);
            ql->addWidget(_sharedIdentify_usbOnly_label);
            ql->addStretch(1);
            buttonRow(ql, {sharedIdentify_usbOnly_cancel_pushButton, sharedIdentify_usbOnly_next_pushButton});
        }
        sharedIdentify_stackedWidget->setCurrentIndex(0);
        l->addWidget(sharedIdentify_stackedWidget, 1);
    }
    // 5 configure
    {
        QWidget* p = sharedConfig_page = page(stack, "sharedConfig_page");
        auto* l = new QVBoxLayout(p);
        sharedConfig_new_radioButton = make<QRadioButton>(p, "sharedConfig_new_radioButton");
        sharedConfig_new_widget = make<QWidget>(p, "sharedConfig_new_widget");
        auto* form = new QFormLayout(sharedConfig_new_widget);
        _sharedConfig_newName_label = make<QLabel>(sharedConfig_new_widget, "_sharedConfig_newName_label");
        sharedConfig_newName_lineEdit = make<QLineEdit>(sharedConfig_new_widget, "sharedConfig_newName_lineEdit");
        sharedConfig_newName_lineEdit->setMaxLength(32);
        _sharedConfig_newZone_label = make<QLabel>(sharedConfig_new_widget, "_sharedConfig_newZone_label");
        sharedConfig_newZone_comboBox = make<QComboBox>(sharedConfig_new_widget, "sharedConfig_newZone_comboBox");
        sharedConfig_newKxaChildren_label =
            make<QLabel>(sharedConfig_new_widget, "sharedConfig_newKxaChildren_label");
        sharedConfig_newKxaChildren_comboBox =
            make<QComboBox>(sharedConfig_new_widget, "sharedConfig_newKxaChildren_comboBox");
        sharedConfig_newKxaChildren_comboBox->setMaximumWidth(110);
        fillChildren(sharedConfig_newKxaChildren_comboBox);
        sharedConfig_fixtureCharacterization_label =
            make<QLabel>(sharedConfig_new_widget, "sharedConfig_fixtureCharacterization_label");
        sharedConfig_fixtureCharacterization_comboBox =
            make<QComboBox>(sharedConfig_new_widget, "sharedConfig_fixtureCharacterization_comboBox");
        form->addRow(_sharedConfig_newName_label, sharedConfig_newName_lineEdit);
        form->addRow(_sharedConfig_newZone_label, sharedConfig_newZone_comboBox);
        form->addRow(sharedConfig_newKxaChildren_label, sharedConfig_newKxaChildren_comboBox);
        form->addRow(sharedConfig_fixtureCharacterization_label, sharedConfig_fixtureCharacterization_comboBox);
        sharedConfig_existing_radioButton = make<QRadioButton>(p, "sharedConfig_existing_radioButton");
        sharedConfig_existing_widget = make<QWidget>(p, "sharedConfig_existing_widget");
        auto* el = new QVBoxLayout(sharedConfig_existing_widget);
        sharedConfig_existing_treeWidget =
            make<QTreeWidget>(sharedConfig_existing_widget, "sharedConfig_existing_treeWidget");
        sharedConfig_existing_treeWidget->setColumnCount(2);
        sharedConfig_existing_treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        sharedConfig_existing_treeWidget->setSortingEnabled(true);
        el->addWidget(sharedConfig_existing_treeWidget);
        sharedConfig_resetLights_checkBox = make<QCheckBox>(p, "sharedConfig_resetLights_checkBox");
        sharedConfig_resetLights_checkBox->setChecked(true);
        sharedConfig_cancel_pushButton = make<QPushButton>(p, "sharedConfig_cancel_pushButton");
        sharedConfig_programNow_pushButton = make<QPushButton>(p, "sharedConfig_programNow_pushButton");
        sharedConfig_programNow_pushButton->setDefault(true);
        l->addWidget(sharedConfig_new_radioButton);
        l->addWidget(sharedConfig_new_widget);
        l->addWidget(sharedConfig_existing_radioButton);
        l->addWidget(sharedConfig_existing_widget, 1);
        l->addWidget(sharedConfig_resetLights_checkBox);
        buttonRow(l, {sharedConfig_cancel_pushButton, sharedConfig_programNow_pushButton});
    }
    // 6 configure, replacing
    {
        QWidget* p = sharedConfigReplacing_page = page(stack, "sharedConfigReplacing_page");
        auto* l = new QVBoxLayout(p);
        _sharedConfigReplacing_old_label = make<QLabel>(p, "_sharedConfigReplacing_old_label");
        sharedConfig_new_widget_2 = make<QWidget>(p, "sharedConfig_new_widget_2");
        auto* oldForm = new QFormLayout(sharedConfig_new_widget_2);
        const auto oldRow = [&](QLabel*& caption, const char* captionName, QLabel*& value, const char* valueName,
                                const char* placeholder) {
            caption = make<QLabel>(sharedConfig_new_widget_2, captionName);
            value = make<QLabel>(sharedConfig_new_widget_2, valueName);
            value->setText(QString::fromLatin1(placeholder));
            oldForm->addRow(caption, value);
        };
        oldRow(label_3, "label_3", sharedConfig_oldFixtureName_label, "sharedConfig_oldFixtureName_label",
               "oldFixtureName");
        oldRow(label_4, "label_4", sharedConfig_oldFixtureZone_label, "sharedConfig_oldFixtureZone_label",
               "oldFixtureZone");
        oldRow(label_6, "label_6", sharedConfig_oldFixtureSN_label, "sharedConfig_oldFixtureSN_label", "0x00000000");
        _sharedConfigReplacing_new_label = make<QLabel>(p, "_sharedConfigReplacing_new_label");
        QWidget* n = sharedConfig_new_widget_3 = make<QWidget>(p, "sharedConfig_new_widget_3");
        auto* newForm = new QFormLayout(n);
        label_5 = make<QLabel>(n, "label_5");
        sharedConfig_newFixtureSN_label = make<QLabel>(n, "sharedConfig_newFixtureSN_label");
        sharedConfig_newFixtureSN_label->setText(QStringLiteral("0x00000000"));
        _sharedConfig_newName_label_2 = make<QLabel>(n, "_sharedConfig_newName_label_2");
        sharedConfigReplacing_newName_lineEdit = make<QLineEdit>(n, "sharedConfigReplacing_newName_lineEdit");
        sharedConfigReplacing_newName_lineEdit->setMaxLength(32);
        _sharedConfig_newZone_label_2 = make<QLabel>(n, "_sharedConfig_newZone_label_2");
        sharedConfigReplacing_newZone_comboBox = make<QComboBox>(n, "sharedConfigReplacing_newZone_comboBox");
        sharedConfigReplacing_newKxaChildren_label = make<QLabel>(n, "sharedConfigReplacing_newKxaChildren_label");
        sharedConfigReplacing_newKxaChildren_comboBox =
            make<QComboBox>(n, "sharedConfigReplacing_newKxaChildren_comboBox");
        sharedConfigReplacing_newKxaChildren_comboBox->setMaximumWidth(120);
        fillChildren(sharedConfigReplacing_newKxaChildren_comboBox);
        sharedConfigReplacing_fixtureCharacterization_label =
            make<QLabel>(n, "sharedConfigReplacing_fixtureCharacterization_label");
        sharedConfigReplacing_fixtureCharacterization_comboBox =
            make<QComboBox>(n, "sharedConfigReplacing_fixtureCharacterization_comboBox");
        newForm->addRow(label_5, sharedConfig_newFixtureSN_label);
        newForm->addRow(_sharedConfig_newName_label_2, sharedConfigReplacing_newName_lineEdit);
        newForm->addRow(_sharedConfig_newZone_label_2, sharedConfigReplacing_newZone_comboBox);
        newForm->addRow(sharedConfigReplacing_newKxaChildren_label, sharedConfigReplacing_newKxaChildren_comboBox);
        newForm->addRow(sharedConfigReplacing_fixtureCharacterization_label,
                        sharedConfigReplacing_fixtureCharacterization_comboBox);
        sharedConfig_resetLights_checkBox2 = make<QCheckBox>(p, "sharedConfig_resetLights_checkBox2");
        sharedConfig_resetLights_checkBox2->setChecked(true);
        sharedConfigReplacing_cancel_pushButton = make<QPushButton>(p, "sharedConfigReplacing_cancel_pushButton");
        sharedConfigReplacing_programNow_pushButton =
            make<QPushButton>(p, "sharedConfigReplacing_programNow_pushButton");
        sharedConfigReplacing_programNow_pushButton->setDefault(true);
        l->addWidget(_sharedConfigReplacing_old_label);
        l->addWidget(sharedConfig_new_widget_2);
        l->addWidget(_sharedConfigReplacing_new_label);
        l->addWidget(sharedConfig_new_widget_3);
        l->addWidget(sharedConfig_resetLights_checkBox2);
        l->addStretch(1);
        buttonRow(l, {sharedConfigReplacing_cancel_pushButton, sharedConfigReplacing_programNow_pushButton});
    }
    // 7 program
    {
        QWidget* p = sharedProgram_page = page(stack, "sharedProgram_page");
        auto* l = new QVBoxLayout(p);
        sharedProgram_title_label = wrapped(make<QLabel>(p, "sharedProgram_title_label"));
        sharedProgram_progressBar = make<QProgressBar>(p, "sharedProgram_progressBar");
        sharedProgram_status_label = make<QLabel>(p, "sharedProgram_status_label");
        sharedProgram_status_label->setAlignment(Qt::AlignCenter);
        sharedProgram_status_label->setText(QStringLiteral("(Progress Message)"));
        sharedProgram_cancel_pushButton = make<QPushButton>(p, "sharedProgram_cancel_pushButton");
        sharedProgram_retry_pushButton = make<QPushButton>(p, "sharedProgram_retry_pushButton");
        sharedProgram_addAnother_pushButton = make<QPushButton>(p, "sharedProgram_addAnother_pushButton");
        sharedProgram_addAnother_pushButton->setDefault(true);
        l->addWidget(sharedProgram_title_label);
        l->addWidget(sharedProgram_progressBar);
        l->addWidget(sharedProgram_status_label);
        l->addStretch(1);
        buttonRow(l, {sharedProgram_cancel_pushButton, sharedProgram_retry_pushButton,
                      sharedProgram_addAnother_pushButton});
    }
    // 8 USB disconnect
    {
        QWidget* p = usbDisconnect_page = page(stack, "usbDisconnect_page");
        auto* l = new QVBoxLayout(p);
        usbDisconnect_title_label = wrapped(make<QLabel>(p, "usbDisconnect_title_label"));
        usbDisconnect_cancel_pushButton = make<QPushButton>(p, "usbDisconnect_cancel_pushButton");
        usbDisconnect_cancel_pushButton->setFocusPolicy(Qt::NoFocus);
        l->addWidget(usbDisconnect_title_label);
        l->addStretch(1);
        buttonRow(l, {usbDisconnect_cancel_pushButton});
    }
    // 9 serial number
    {
        QWidget* p = snEntry_page = page(stack, "snEntry_page");
        auto* l = new QVBoxLayout(p);
        _snEntry_top_label = wrapped(make<QLabel>(p, "_snEntry_top_label"));
        l->addWidget(_snEntry_top_label);
        auto* form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _snEntry_fixtureSN_label = make<QLabel>(p, "_snEntry_fixtureSN_label");
        snEntry_fixtureSN_lineEdit = make<QLineEdit>(p, "snEntry_fixtureSN_lineEdit");
        _snEntry_fixtureSN_label_2 = make<QLabel>(p, "_snEntry_fixtureSN_label_2");
        snEntry_fixtureName_lineEdit = make<QLineEdit>(p, "snEntry_fixtureName_lineEdit");
        snEntry_fixtureName_lineEdit->setMaxLength(32);
        _snEntry_fixtureSN_label_3 = make<QLabel>(p, "_snEntry_fixtureSN_label_3");
        snEntry_fixtureZone_comboBox = make<QComboBox>(p, "snEntry_fixtureZone_comboBox");
        snEntry_kxaChildren_label = make<QLabel>(p, "snEntry_kxaChildren_label");
        snEntry_kxaChildren_comboBox = make<QComboBox>(p, "snEntry_kxaChildren_comboBox");
        fillChildren(snEntry_kxaChildren_comboBox);
        _snEntry_fixtureSN_label_4 = make<QLabel>(p, "_snEntry_fixtureSN_label_4");
        snEntry_netDefault_checkBox = make<QCheckBox>(p, "snEntry_netDefault_checkBox");
        snEntry_netDefault_checkBox->setChecked(true);
        snEntry_other_label = make<QLabel>(p, "snEntry_other_label");
        snEntry_netGroup_comboBox = make<QComboBox>(p, "snEntry_netGroup_comboBox");
        snEntry_netGroup_comboBox->setMaximumWidth(50);
        for (char c = 'A'; c <= 'H'; ++c)
            snEntry_netGroup_comboBox->addItem(QString(QLatin1Char(c)));
        snEntry_netFreq_comboBox = make<QComboBox>(p, "snEntry_netFreq_comboBox");
        snEntry_netFreq_comboBox->setMaximumWidth(70);
        for (int i = 1; i <= 16; ++i)
            snEntry_netFreq_comboBox->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        snEntry_fixtureCharacterization_label = make<QLabel>(p, "snEntry_fixtureCharacterization_label");
        snEntry_fixtureCharacterizationValue_label = make<QLabel>(p, "snEntry_fixtureCharacterizationValue_label");
        form->addRow(_snEntry_fixtureSN_label, snEntry_fixtureSN_lineEdit);
        form->addRow(_snEntry_fixtureSN_label_2, snEntry_fixtureName_lineEdit);
        form->addRow(_snEntry_fixtureSN_label_3, snEntry_fixtureZone_comboBox);
        form->addRow(snEntry_kxaChildren_label, snEntry_kxaChildren_comboBox);
        auto* net = new QHBoxLayout;
        net->addWidget(snEntry_netDefault_checkBox);
        net->addWidget(snEntry_other_label);
        net->addWidget(snEntry_netGroup_comboBox);
        net->addWidget(snEntry_netFreq_comboBox);
        net->addStretch(1);
        form->addRow(_snEntry_fixtureSN_label_4, net);
        form->addRow(snEntry_fixtureCharacterization_label, snEntry_fixtureCharacterizationValue_label);
        l->addLayout(form);
        snEntry_snExists_label = wrapped(make<QLabel>(p, "snEntry_snExists_label"));
        snEntry_nameExists_label = wrapped(make<QLabel>(p, "snEntry_nameExists_label"));
        snEntry_status_label = make<QLabel>(p, "snEntry_status_label");
        snEntry_status_label->setText(QStringLiteral("Status message"));
        snEntry_cancel_pushButton = make<QPushButton>(p, "snEntry_cancel_pushButton");
        snEntry_addProgramLater_pushButton = make<QPushButton>(p, "snEntry_addProgramLater_pushButton");
        snEntry_addProgramLater_pushButton->setDefault(true);
        l->addWidget(snEntry_snExists_label);
        l->addWidget(snEntry_nameExists_label);
        l->addWidget(snEntry_status_label);
        l->addStretch(1);
        buttonRow(l, {snEntry_cancel_pushButton, snEntry_addProgramLater_pushButton});
    }
    // 10 added for later
    {
        QWidget* p = sharedLater_page = page(stack, "sharedLater_page");
        auto* l = new QVBoxLayout(p);
        sharedLater_title_label = make<QLabel>(p, "sharedLater_title_label");
        _sharedLater_title_label_2 = make<QLabel>(p, "_sharedLater_title_label_2");
        sharedLater_done_pushButton = make<QPushButton>(p, "sharedLater_done_pushButton");
        sharedLater_addAnother_pushButton = make<QPushButton>(p, "sharedLater_addAnother_pushButton");
        sharedLater_addAnother_pushButton->setDefault(true);
        l->addWidget(sharedLater_title_label);
        l->addWidget(_sharedLater_title_label_2);
        l->addStretch(1);
        buttonRow(l, {sharedLater_done_pushButton, sharedLater_addAnother_pushButton});
    }
    // 11 discovery
    {
        QWidget* p = discover_page = page(stack, "discover_page");
        auto* l = new QVBoxLayout(p);
        _discover_title_label = make<QLabel>(p, "_discover_title_label");
        l->addWidget(_discover_title_label);
        auto* netRow = new QHBoxLayout;
        _discover_network_label = make<QLabel>(p, "_discover_network_label");
        discover_network_comboBox = make<QComboBox>(p, "discover_network_comboBox");
        discover_pushButton = make<QPushButton>(p, "discover_pushButton");
        netRow->addWidget(_discover_network_label);
        netRow->addWidget(discover_network_comboBox, 1);
        netRow->addWidget(discover_pushButton);
        l->addLayout(netRow);

        QWidget* s = discover_secret_widget = make<QWidget>(p, "discover_secret_widget");
        auto* sl = new QGridLayout(s);
        sl->setContentsMargins(0, 0, 0, 0);
        const auto fixedLabel = [&](const char* name, const char* text) {
            QLabel* label = make<QLabel>(s, name);
            label->setText(QString::fromLatin1(text));
            return label;
        };
        _discover_rand_label = fixedLabel("_discover_rand_label", "Rand");
        discover_rand_lineEdit = make<QLineEdit>(s, "discover_rand_lineEdit");
        _discover_fixed_label = fixedLabel("_discover_fixed_label", "Fixed");
        discover_fixed_lineEdit = make<QLineEdit>(s, "discover_fixed_lineEdit");
        _discover_radius_label = fixedLabel("_discover_radius_label", "Radius");
        discover_radius_lineEdit = make<QLineEdit>(s, "discover_radius_lineEdit");
        _notation_label = fixedLabel("_notation_label", "Notation");
        notation_lineEdit = make<QLineEdit>(s, "notation_lineEdit");
        round_number_label = fixedLabel("round_number_label", "Round #");
        report_pushButton = make<QPushButton>(s, "report_pushButton");
        report_pushButton->setText(QStringLiteral("Report"));
        _discover_chmask_label = fixedLabel("_discover_chmask_label", "Ch. Mask:");
        discover_chMask_comboBox = make<QComboBox>(s, "discover_chMask_comboBox");
        label_7 = wrapped(make<QLabel>(s, "label_7"));
        sl->addWidget(_discover_rand_label, 0, 0);
        sl->addWidget(discover_rand_lineEdit, 0, 1);
        sl->addWidget(_discover_fixed_label, 0, 2);
        sl->addWidget(discover_fixed_lineEdit, 0, 3);
        sl->addWidget(_discover_radius_label, 0, 4);
        sl->addWidget(discover_radius_lineEdit, 0, 5);
        sl->addWidget(_notation_label, 1, 0);
        sl->addWidget(notation_lineEdit, 1, 1, 1, 3);
        sl->addWidget(round_number_label, 1, 4);
        sl->addWidget(report_pushButton, 1, 5);
        sl->addWidget(_discover_chmask_label, 2, 0);
        sl->addWidget(discover_chMask_comboBox, 2, 1, 1, 5);
        sl->addWidget(label_7, 3, 0, 1, 6);
        l->addWidget(s);

        discover_tableWidget = make<QTableWidget>(p, "discover_tableWidget");
        discover_tableWidget->setColumnCount(2);
        discover_tableWidget->setHorizontalHeaderItem(0, new QTableWidgetItem);
        discover_tableWidget->setHorizontalHeaderItem(1, new QTableWidgetItem);
        discover_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        discover_tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
        discover_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
        discover_tableWidget->setSortingEnabled(true);
        discover_tableWidget->horizontalHeader()->setStretchLastSection(true);
        l->addWidget(discover_tableWidget, 1);
        discover_status_label = make<QLabel>(p, "discover_status_label");
        discover_status_label->setText(QStringLiteral("status"));
        l->addWidget(discover_status_label);
        discover_clear_pushButton = make<QPushButton>(p, "discover_clear_pushButton");
        discover_clear_pushButton->setEnabled(false);
        discover_scanNetworks_pushButton = make<QPushButton>(p, "discover_scanNetworks_pushButton");
        discover_cancel_pushButton = make<QPushButton>(p, "discover_cancel_pushButton");
        discover_next_pushButton = make<QPushButton>(p, "discover_next_pushButton");
        discover_next_pushButton->setEnabled(false);
        discover_next_pushButton->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addWidget(discover_clear_pushButton);
        row->addWidget(discover_scanNetworks_pushButton);
        row->addStretch(1);
        row->addWidget(discover_cancel_pushButton);
        row->addWidget(discover_next_pushButton);
        l->addLayout(row);
    }

    topLevel_stackedWidget->setCurrentIndex(SnEntry);
    top->addWidget(topLevel_stackedWidget, 1);

    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_AddFixturesDialog::retranslateUi(QDialog* dialog)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("AddFixturesDialog", text); };
    dialog->setWindowTitle(tr("Add Fixtures"));

    for (QPushButton* b : {sharedIntro_cancel_pushButton, sharedIntroReplacing_cancel_pushButton,
                           usbConnect_cancel_pushButton, usbAccess_cancel_pushButton,
                           sharedIdentify_new_cancel_pushButton, sharedIdentify_existing_cancel_pushButton,
                           sharedIdentify_usbOnly_cancel_pushButton, sharedConfig_cancel_pushButton,
                           sharedConfigReplacing_cancel_pushButton, sharedProgram_cancel_pushButton,
                           usbDisconnect_cancel_pushButton, snEntry_cancel_pushButton, discover_cancel_pushButton})
        b->setText(tr("Cancel"));
    for (QPushButton* b : {sharedIntro_next_pushButton, sharedIntroReplacing_next_pushButton,
                           sharedIdentify_new_next_pushButton, sharedIdentify_usbOnly_next_pushButton,
                           discover_next_pushButton})
        b->setText(tr("Next >"));

    _sharedIntro_label->setText(tr("Add fixtures to the map by:"));
    sharedIntro_usb_radioButton->setText(tr("connecting to them using a USB cable"));
    sharedIntro_discover_radioButton->setText(tr("discovering them using a USB Wireless Adapter"));
    _sharedIntro_label_2->setText(tr("Add fixtures to the map to be programmed later by:"));
    sharedIntro_sn_radioButton->setText(tr("entering their serial numbers"));

    _sharedIntroReplacing_label->setText(tr("Replace a fixture in the map with a new fixture by:"));
    sharedIntroReplacing_usb_radioButton->setText(tr("connecting to it using a USB cable"));
    sharedIntroReplacing_discover_radioButton->setText(tr("discovering it using a USB Wireless Adapter"));
    sharedIntroReplacing_sn_radioButton->setText(tr("entering a new serial number"));

    _usbConnect_label->setText(tr("Please connect a fixture to this computer using a USB cable."));
    usbConnect_status_label->setText(tr("Searching for a fixture to connect to..."));

    _usbAccess_instruction_label->setText(tr("Accessing fixture settings..."));
    usbAccess_retry_pushButton->setText(tr("Retry"));

    _sharedIdentify_frame->setTitle(tr("Fixture Details"));
    _sharedIdentify_name_label->setText(tr("Fixture Name:"));
    _sharedIdentify_zone_label->setText(tr("Zone Name:"));
    _sharedIdentify_network_label->setText(tr("Network:"));
    _sharedIdentify_prod_label->setText(tr("Product:"));
    _sharedIdentify_sn_label->setText(tr("Serial Number:"));
    _sharedIdentify_fw_label->setText(tr("Firmware:"));
    _sharedIdentify_new_label->setText(
        tr("The connected fixture is not in your map yet.\n\nClick Next to configure and program it."));
    _sharedIdentify_existing_label->setText(
        tr("The connected fixture is already in your map.\n\nAre you sure you want to re-program it?"));
    sharedIdentify_existing_no_pushButton->setText(tr("No"));
    sharedIdentify_existing_yes_pushButton->setText(tr("Yes"));
    _sharedIdentify_usbOnly_label->setText(
        tr("The connected fixture has firmware older than 1.0.10 and is not capable of wireless network switching.  "
           "Use a USB cable to configure this fixture.\n\nClick Next to try another fixture."));

    sharedConfig_new_radioButton->setText(tr("Create new fixture in map"));
    sharedConfig_fixtureCharacterization_label->setText(tr("Fixture Characterization:"));
    _sharedConfig_newName_label->setText(tr("Name:"));
    sharedConfig_newKxaChildren_label->setText(tr("KXA Children:"));
    sharedConfig_newKxaChildren_label->setToolTip(tr("How many fixtures are attached to this KXA?"));
    sharedConfig_newKxaChildren_comboBox->setItemText(0, tr("Unknown"));
    sharedConfig_newKxaChildren_comboBox->setToolTip(tr("The number of fixtures are attached to this KXA"));
    _sharedConfig_newZone_label->setText(tr("Zone:"));
    sharedConfig_existing_radioButton->setText(tr("Choose existing fixture from map"));
    sharedConfig_existing_treeWidget->setHeaderLabels({tr("Zone"), tr("Name")});
    sharedConfig_resetLights_checkBox->setText(tr("Reset fixture usage statistics, event log, and clock"));
    sharedConfig_programNow_pushButton->setText(tr("Program Now"));

    _sharedConfigReplacing_old_label->setText(tr("You will be replacing the following fixture in the map:"));
    label_3->setText(tr("Name:"));
    label_4->setText(tr("Zone:"));
    label_6->setText(tr("Serial Number:"));
    _sharedConfigReplacing_new_label->setText(tr("With this new fixture:"));
    label_5->setText(tr("Serial Number:"));
    _sharedConfig_newName_label_2->setText(tr("Name:"));
    _sharedConfig_newZone_label_2->setText(tr("Zone:"));
    sharedConfigReplacing_newKxaChildren_label->setText(tr("KXA Children:"));
    sharedConfigReplacing_newKxaChildren_comboBox->setItemText(0, tr("Unknown"));
    sharedConfigReplacing_fixtureCharacterization_label->setText(tr("Fixture Characterization:"));
    sharedConfig_resetLights_checkBox2->setText(tr("Reset fixture usage statistics, event log, and clock"));
    sharedConfigReplacing_programNow_pushButton->setText(tr("Program Now"));

    sharedProgram_title_label->setText(tr("The fixture is being programmed using the USB cable."));
    sharedProgram_retry_pushButton->setText(tr("Retry"));
    sharedProgram_addAnother_pushButton->setText(tr("Add Another Fixture"));

    usbDisconnect_title_label->setText(tr("Please disconnect the USB cable from the fixture."));

    _snEntry_top_label->setText(tr("Configure this Fixture:"));
    _snEntry_fixtureSN_label->setText(tr("                 Serial Number:"));
    _snEntry_fixtureSN_label_2->setText(tr("Name:"));
    _snEntry_fixtureSN_label_3->setText(tr("Zone:"));
    snEntry_kxaChildren_label->setText(tr("KXA Children:"));
    snEntry_kxaChildren_comboBox->setItemText(0, tr("Unknown"));
    _snEntry_fixtureSN_label_4->setText(tr("Current Network for this Fixture:"));
    snEntry_netDefault_checkBox->setText(tr("Default"));
    snEntry_other_label->setText(tr("Other:"));
    snEntry_fixtureCharacterization_label->setText(tr("Fixture Characterization:"));
    snEntry_fixtureCharacterizationValue_label->setText(tr("<selection>"));
    snEntry_snExists_label->setText(
        tr("A fixture with this serial number already exists in the map. \nFixtures must have unique serial numbers."));
    snEntry_nameExists_label->setText(
        tr("A fixture with this name already exists in the map. Fixtures must have unique names."));
    snEntry_addProgramLater_pushButton->setText(tr("Program Later"));

    sharedLater_title_label->setText(tr("The new fixture has been added to the map."));
    _sharedLater_title_label_2->setText(tr("\nUse the Sync Wizard to update the fixture hardware."));
    sharedLater_done_pushButton->setText(tr("Done"));
    sharedLater_addAnother_pushButton->setText(tr("Add Another Fixture"));

    _discover_title_label->setText(tr("Discover and select a fixture using a USB Wireless Adapter."));
    _discover_network_label->setText(tr("Network:"));
    discover_pushButton->setText(tr("Discover"));
    label_7->setText(tr("Do NOT select a custom Channel Mask here unless you are SURE about what you're doing!"));
    discover_tableWidget->horizontalHeaderItem(0)->setText(tr("Serial Number"));
    discover_tableWidget->horizontalHeaderItem(1)->setText(tr("Signal"));
    discover_clear_pushButton->setText(tr("Clear"));
    discover_scanNetworks_pushButton->setText(tr("Scan for Networks"));
}
