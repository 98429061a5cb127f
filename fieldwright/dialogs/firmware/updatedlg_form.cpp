#include "updatedlg_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

template <typename T>
T* make(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    stack->addWidget(p);
    return p;
}

void buttonRow(QVBoxLayout* into, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons)
        row->addWidget(b);
    into->addLayout(row);
}

QTableWidget* table(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* t = make<QTableWidget>(parent, name);
    t->setColumnCount(int(columns.size()));
    t->setHorizontalHeaderLabels(columns);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

}  // namespace

void Ui_UpdateDlg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("UpdateDlg"));
    dialog->resize(643, 579);
    dialog->setWindowTitle(QStringLiteral("Update Fixture Firmware"));
    auto* top = new QVBoxLayout(dialog);

    auto* header = new QHBoxLayout;
    header_text_label = make<QLabel>(dialog, "header_text_label");
    QFont bold = header_text_label->font();
    bold.setWeight(QFont::Bold);
    header_text_label->setFont(bold);
    header_text_label->setWordWrap(true);
    header_icon_label = make<QLabel>(dialog, "header_icon_label");
    header_icon_label->setMaximumSize(48, 48);
    header_icon_label->setScaledContents(true);
    header_icon_label->setPixmap(QPixmap(QStringLiteral(":/Icons/KX.png")));
    header->addWidget(header_text_label, 1);
    header->addWidget(header_icon_label);
    top->addLayout(header);

    // Without a parent so that every page keeps its own default button.
    topLevel_stackedWidget = new QStackedWidget;
    topLevel_stackedWidget->setObjectName(QStringLiteral("topLevel_stackedWidget"));
    QStackedWidget* stack = topLevel_stackedWidget;

    {
        QWidget* p = choose_page = page(stack, "choose_page");
        auto* l = new QVBoxLayout(p);
        l->addWidget(make<QLabel>(p, "_choose_package_label", QStringLiteral("Choose firmware package file:")));
        auto* fileRow = new QHBoxLayout;
        choose_package_lineEdit = make<QLineEdit>(p, "choose_package_lineEdit");
        choose_choose_pushButton = make<QPushButton>(p, "choose_choose_pushButton", QStringLiteral("Choose..."));
        fileRow->addWidget(choose_package_lineEdit, 1);
        fileRow->addWidget(choose_choose_pushButton);
        l->addLayout(fileRow);
        choose_StackedWidget = make<QStackedWidget>(p, "choose_StackedWidget");
        {
            QWidget* q = choose_status_page = page(choose_StackedWidget, "choose_status_page");
            auto* ql = new QVBoxLayout(q);
            choose_status_label = make<QLabel>(q, "choose_status_label");
            ql->addWidget(choose_status_label);
            ql->addStretch(1);
        }
        {
            QWidget* q = choose_image_page = page(choose_StackedWidget, "choose_image_page");
            auto* ql = new QVBoxLayout(q);
            ql->setContentsMargins(0, 0, 0, 0);
            ql->addWidget(make<QLabel>(q, "_choose_image_label", QStringLiteral("Choose firmware image:")));
            choose_image_tableWidget =
                table(q, "choose_image_tableWidget", {QStringLiteral("Type"), QStringLiteral("Version")});
            choose_image_tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
            ql->addWidget(choose_image_tableWidget);
        }
        l->addWidget(choose_StackedWidget, 1);
        choose_cancel_pushButton = make<QPushButton>(p, "choose_cancel_pushButton", QStringLiteral("Cancel"));
        choose_next_pushButton = make<QPushButton>(p, "choose_next_pushButton", QStringLiteral("Next >"));
        choose_next_pushButton->setDefault(true);
        buttonRow(l, {choose_cancel_pushButton, choose_next_pushButton});
    }
    {
        QWidget* p = connectType_page = page(stack, "connectType_page");
        auto* l = new QVBoxLayout(p);
        l->addWidget(make<QLabel>(p, "_connectType_label",
                                  QStringLiteral("Update firmware by connecting to fixtures using:")));
        auto* grid = new QGridLayout;
        connectType_network_radioButton =
            make<QRadioButton>(p, "connectType_network_radioButton", QStringLiteral("Network"));
        connectType_usbWireless_checkbox =
            make<QCheckBox>(p, "connectType_usbWireless_checkbox", QStringLiteral("USB Wireless Adapter"));
        connectType_gateways_checkbox =
            make<QCheckBox>(p, "connectType_gateways_checkbox", QStringLiteral("Lighting Gateways"));
        connectType_usbCable_radioButton =
            make<QRadioButton>(p, "connectType_usbCable_radioButton", QStringLiteral("USB Cable"));
        grid->addWidget(connectType_network_radioButton, 0, 0, 1, 2);
        grid->addWidget(connectType_usbWireless_checkbox, 1, 1);
        grid->addWidget(connectType_gateways_checkbox, 2, 1);
        grid->setRowMinimumHeight(3, 12);
        grid->addWidget(connectType_usbCable_radioButton, 4, 0, 1, 2);
        grid->setColumnMinimumWidth(0, 20);
        grid->setColumnStretch(1, 1);
        connectType_buttonGroup = new QButtonGroup(p);
        connectType_buttonGroup->setObjectName(QStringLiteral("connectType_buttonGroup"));
        connectType_buttonGroup->addButton(connectType_network_radioButton);
        connectType_buttonGroup->addButton(connectType_usbCable_radioButton);
        l->addLayout(grid);
        l->addStretch(1);
        connectType_cancel_pushButton = make<QPushButton>(p, "connectType_cancel_pushButton", QStringLiteral("Cancel"));
        connectType_next_pushButton = make<QPushButton>(p, "connectType_next_pushButton", QStringLiteral("Next >"));
        connectType_next_pushButton->setDefault(true);
        buttonRow(l, {connectType_cancel_pushButton, connectType_next_pushButton});
    }
    {
        QWidget* p = usb_update_page = page(stack, "usb_update_page");
        auto* l = new QVBoxLayout(p);
        usbUpdate_label = make<QLabel>(p, "usbUpdate_label");
        usbUpdate_label->setWordWrap(true);
        l->addWidget(usbUpdate_label);
        usbUpdate_progressBar = make<QProgressBar>(p, "usbUpdate_progressBar");
        l->addWidget(usbUpdate_progressBar);
        usbUpdate_textEdit = make<QTextEdit>(p, "usbUpdate_textEdit");
        usbUpdate_textEdit->setReadOnly(true);
        l->addWidget(usbUpdate_textEdit, 1);
        usbUpdate_clipboard_pushButton =
            make<QPushButton>(p, "usbUpdate_clipboard_pushButton", QStringLiteral("Copy to Clipboard"));
        usbUpdate_cancel_pushButton = make<QPushButton>(p, "usbUpdate_cancel_pushButton", QStringLiteral("Cancel"));
        usbUpdate_retry_pushButton = make<QPushButton>(p, "usbUpdate_retry_pushButton", QStringLiteral("Retry"));
        usbUpdate_done_pushButton = make<QPushButton>(p, "usbUpdate_done_pushButton", QStringLiteral("Done"));
        auto* row = new QHBoxLayout;
        row->addWidget(usbUpdate_clipboard_pushButton);
        row->addStretch(1);
        row->addWidget(usbUpdate_cancel_pushButton);
        row->addWidget(usbUpdate_retry_pushButton);
        row->addWidget(usbUpdate_done_pushButton);
        l->addLayout(row);
    }
    {
        QWidget* p = select_page = page(stack, "select_page");
        auto* l = new QVBoxLayout(p);
        l->addWidget(make<QLabel>(p, "_select_label", QStringLiteral("Select nodes to update:")));
        auto* frame = make<QFrame>(p, "_select_frame");
        frame->setFrameShape(QFrame::StyledPanel);
        auto* fl = new QGridLayout(frame);
        select_fixtures_radioButton = make<QRadioButton>(frame, "select_fixtures_radioButton", QStringLiteral("Nodes"));
        select_fixtures_radioButton->setChecked(true);
        select_zone_radioButton = make<QRadioButton>(frame, "select_zone_radioButton", QStringLiteral("Zone"));
        select_zone_comboBox = make<QComboBox>(frame, "select_zone_comboBox");
        select_network_radioButton = make<QRadioButton>(frame, "select_network_radioButton", QStringLiteral("Network"));
        select_network_comboBox = make<QComboBox>(frame, "select_network_comboBox");
        select_summary_label = make<QLabel>(frame, "select_summary_label", QStringLiteral("# nodes selected"));
        fl->addWidget(select_fixtures_radioButton, 0, 0);
        fl->addWidget(select_zone_radioButton, 1, 0);
        fl->addWidget(select_zone_comboBox, 1, 1);
        fl->addWidget(select_network_radioButton, 2, 0);
        fl->addWidget(select_network_comboBox, 2, 1);
        fl->addWidget(select_summary_label, 0, 2);
        fl->setColumnStretch(2, 1);
        l->addWidget(frame);
        select_fixtures_tableWidget = table(p, "select_fixtures_tableWidget",
                                            {QStringLiteral("Fixture"), QStringLiteral("Zone"), QStringLiteral("Currently")});
        select_fixtures_tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
        select_fixtures_tableWidget->setSortingEnabled(true);
        select_fixtures_tableWidget->horizontalHeader()->setDefaultSectionSize(160);
        l->addWidget(select_fixtures_tableWidget, 1);
        select_cancel_pushButton = make<QPushButton>(p, "select_cancel_pushButton", QStringLiteral("Cancel"));
        select_updateNow_pushButton = make<QPushButton>(p, "select_updateNow_pushButton", QStringLiteral("Update Now"));
        select_updateNow_pushButton->setDefault(true);
        buttonRow(l, {select_cancel_pushButton, select_updateNow_pushButton});
    }
    {
        QWidget* p = update_page = page(stack, "update_page");
        auto* l = new QVBoxLayout(p);
        update_total_label = make<QLabel>(p, "update_total_label", QStringLiteral("N/M Done"));
        update_total_progressBar = make<QProgressBar>(p, "update_total_progressBar");
        l->addWidget(update_total_label);
        l->addWidget(update_total_progressBar);
        auto* line = make<QFrame>(p, "update_line");
        line->setFrameShape(QFrame::HLine);
        l->addWidget(line);
        auto* scroll = make<QScrollArea>(p, "update_scrollArea");
        scroll->setWidgetResizable(true);
        auto* contents = new QWidget;
        auto* cl = new QVBoxLayout(contents);
        update_gridLayout = new QGridLayout;
        update_gridLayout->setObjectName(QStringLiteral("update_gridLayout"));
        update_exampleNetwork_label = make<QLabel>(contents, "update_exampleNetwork_label", QStringLiteral("X## [n/m]"));
        update_exampleNetwork_progressBar = make<QProgressBar>(contents, "update_exampleNetwork_progressBar");
        update_gridLayout->addWidget(update_exampleNetwork_label, 0, 0);
        update_gridLayout->addWidget(update_exampleNetwork_progressBar, 0, 1);
        cl->addLayout(update_gridLayout);
        cl->addStretch(1);
        scroll->setWidget(contents);
        l->addWidget(scroll, 1);
        update_log_textEdit = make<QTextEdit>(p, "update_log_textEdit");
        update_log_textEdit->setReadOnly(true);
        update_log_textEdit->setMaximumHeight(100);
        update_log_textEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->addWidget(update_log_textEdit);
        update_clipboard_pushButton =
            make<QPushButton>(p, "update_clipboard_pushButton", QStringLiteral("Copy to Clipboard"));
        update_cancel_pushButton = make<QPushButton>(p, "update_cancel_pushButton", QStringLiteral("Cancel"));
        update_retry_pushButton = make<QPushButton>(p, "update_retry_pushButton", QStringLiteral("Retry"));
        update_done_pushButton = make<QPushButton>(p, "update_done_pushButton", QStringLiteral("Done"));
        update_done_pushButton->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addWidget(update_clipboard_pushButton);
        row->addStretch(1);
        row->addWidget(update_cancel_pushButton);
        row->addWidget(update_retry_pushButton);
        row->addWidget(update_done_pushButton);
        l->addLayout(row);
    }
    top->addWidget(topLevel_stackedWidget, 1);
}
