#include "daylightbulkcaldialog_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    return named(new QLabel(text, parent), name);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return named(new QPushButton(text, parent), name);
}

QLabel* redText(QWidget* parent, const char* name, const QString& text)
{
    QLabel* l = label(parent, name, text);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

QFrame* hline(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> left, QPushButton* right)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : left)
        row->addWidget(b);
    row->addStretch();
    if (right)
        row->addWidget(right);
    return row;
}

QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = named(new QWidget(stack), name);
    stack->addWidget(p);
    return p;
}

}  // namespace

void Ui_DaylightBulkCalDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("DaylightBulkCalDialog"));
    dialog->setWindowTitle(QObject::tr("Automatic Daylight Harvesting Calibration"));
    dialog->resize(529, 665);
    auto* top = new QVBoxLayout(dialog);

    auto* header = new QHBoxLayout;
    header_text_label = label(dialog, "header_text_label");
    header_text_label->setWordWrap(true);
    QFont bold = header_text_label->font();
    bold.setBold(true);
    header_text_label->setFont(bold);
    header_text_label->setStyleSheet(QStringLiteral("color: rgb(74, 74, 74);"));
    header_icon_label = label(dialog, "header_icon_label");
    header_icon_label->setFixedSize(48, 48);
    header_icon_label->setPixmap(
        QPixmap(QStringLiteral(":/Icons/KX.png")).scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header->addWidget(header_text_label, 1);
    header->addWidget(header_icon_label);
    top->addLayout(header);

    topLevel_stackedWidget = named(new QStackedWidget(dialog), "topLevel_stackedWidget");
    top->addWidget(topLevel_stackedWidget, 1);

    // Choose page.
    choose_page = page(topLevel_stackedWidget, "choose_page");
    {
        auto* v = new QVBoxLayout(choose_page);
        auto* frame = new QFrame(choose_page);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* grid = new QGridLayout(frame);
        choose_light_radioButton = named(new QRadioButton(QObject::tr("Fixtures"), frame), "choose_light_radioButton");
        choose_light_tableWidget = named(new QTableWidget(0, 3, frame), "choose_light_tableWidget");
        choose_light_tableWidget->setHorizontalHeaderLabels(
            {QObject::tr("Fixture"), QObject::tr("Serial Num."), QObject::tr("Zone")});
        choose_light_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        choose_light_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
        choose_light_tableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
        choose_light_tableWidget->verticalHeader()->hide();
        choose_light_tableWidget->verticalHeader()->setDefaultSectionSize(22);
        choose_light_tableWidget->horizontalHeader()->setDefaultSectionSize(160);
        choose_light_tableWidget->horizontalHeader()->setStretchLastSection(true);
        choose_light_tableWidget->setSortingEnabled(true);
        choose_zone_radioButton = named(new QRadioButton(QObject::tr("Zone"), frame), "choose_zone_radioButton");
        choose_zone_comboBox = named(new QComboBox(frame), "choose_zone_comboBox");
        choose_network_radioButton =
            named(new QRadioButton(QObject::tr("Network"), frame), "choose_network_radioButton");
        choose_network_comboBox = named(new QComboBox(frame), "choose_network_comboBox");
        choose_summary_label = label(frame, "choose_summary_label", QObject::tr("@ Fixtures selected"));
        grid->addWidget(choose_light_radioButton, 0, 0, Qt::AlignTop);
        grid->addWidget(choose_light_tableWidget, 0, 1, 2, 1);
        grid->addWidget(choose_zone_radioButton, 2, 0);
        grid->addWidget(choose_zone_comboBox, 2, 1);
        grid->addWidget(choose_network_radioButton, 3, 0);
        grid->addWidget(choose_network_comboBox, 3, 1);
        grid->addWidget(choose_summary_label, 4, 1);
        v->addWidget(frame, 1);
        choose_dimToOff_checkBox = named(new QCheckBox(QObject::tr("Allow fixtures to Dim To Off"), choose_page),
                                         "choose_dimToOff_checkBox");
        choose_enableDH_checkBox =
            named(new QCheckBox(QObject::tr("Enable Daylight Harvesting once calibration is complete"), choose_page),
                  "choose_enableDH_checkBox");
        choose_enableDH_checkBox->setChecked(true);
        choose_skipDisable_checkBox =
            named(new QCheckBox(QObject::tr("Skip Disabling Neighbor Fixtures - Danger!"), choose_page),
                  "choose_skipDisable_checkBox");
        choose_skipDisable_checkBox->setToolTip(
            QObject::tr("Checking this box means Fieldwright will not disable any fixtures' neighbors.\n\n"
                        "It means you should push an \"All On\" profile with Ruvela prior to beginning.\n\n"
                        "If you have not done this, your calibration will most likely be garbage."));
        v->addWidget(choose_dimToOff_checkBox);
        v->addWidget(choose_enableDH_checkBox);
        v->addWidget(choose_skipDisable_checkBox);
        choose_cancel_pushButton = button(choose_page, "choose_cancel_pushButton", QObject::tr("Cancel"));
        choose_next_pushButton = button(choose_page, "choose_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow({choose_cancel_pushButton}, choose_next_pushButton));
    }

    // Review page.
    review_page = page(topLevel_stackedWidget, "review_page");
    {
        auto* v = new QVBoxLayout(review_page);
        review_stop_label = redText(
            review_page, "review_stop_label",
            QObject::tr("*Important*: In Ruvela, select Administration > Shutdown > Stop Network\n\n"
                        "You must be logged in with admin privileges to do this\n\n"
                        "After clicking the Stop Network button in Ruvela, the Configuration > Diagnostics page "
                        "will report \"Lighting Network: Stopped\""));
        review_night_label = redText(
            review_page, "review_night_label",
            QObject::tr("Automatic calibration must be performed at night, when fluctuations in daylight levels "
                        "will not affect the readings taken by the light sensors on each fixture."));
        v->addWidget(review_stop_label);
        v->addWidget(hline(review_page));
        v->addWidget(review_night_label);
        v->addSpacing(12);
        review_calibrate_label = label(review_page, "review_calibrate_label");
        review_dim_label = label(review_page, "review_dim_label");
        review_enable_label = label(review_page, "review_enable_label");
        for (QLabel* l : {review_calibrate_label, review_dim_label, review_enable_label}) {
            l->setWordWrap(true);
            v->addWidget(l);
        }
        v->addStretch();
        review_back_pushButton = button(review_page, "review_back_pushButton", QObject::tr("< Back"));
        review_cancel_pushButton = button(review_page, "review_cancel_pushButton", QObject::tr("Cancel"));
        review_next_pushButton = button(review_page, "review_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow({review_cancel_pushButton, review_back_pushButton}, review_next_pushButton));
    }

    // Update page.
    update_page = page(topLevel_stackedWidget, "update_page");
    {
        auto* v = new QVBoxLayout(update_page);
        update_total_label = label(update_page, "update_total_label", QObject::tr("Total"));
        update_total_progressBar = named(new QProgressBar(update_page), "update_total_progressBar");
        v->addWidget(update_total_label);
        v->addWidget(update_total_progressBar);
        v->addWidget(hline(update_page));
        update_gridLayout = new QGridLayout;
        update_gridLayout->setObjectName(QStringLiteral("update_gridLayout"));
        update_exampleNetwork_label = label(update_page, "update_exampleNetwork_label", QObject::tr("Network"));
        update_exampleNetwork_progressBar =
            named(new QProgressBar(update_page), "update_exampleNetwork_progressBar");
        update_gridLayout->addWidget(update_exampleNetwork_label, 0, 0);
        update_gridLayout->addWidget(update_exampleNetwork_progressBar, 0, 1);
        v->addLayout(update_gridLayout);
        update_log_textEdit = named(new QTextEdit(update_page), "update_log_textEdit");
        update_log_textEdit->setReadOnly(true);
        update_log_textEdit->setUndoRedoEnabled(false);
        v->addWidget(update_log_textEdit, 1);
        update_cancel_pushButton = button(update_page, "update_cancel_pushButton", QObject::tr("Cancel"));
        update_retry_pushButton = button(update_page, "update_retry_pushButton", QObject::tr("Retry"));
        update_next_pushButton = button(update_page, "update_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow({update_cancel_pushButton, update_retry_pushButton}, update_next_pushButton));
    }

    // Cleanup page.
    cleanup_page = page(topLevel_stackedWidget, "cleanup_page");
    {
        auto* v = new QVBoxLayout(cleanup_page);
        cleanup_text_label = label(
            cleanup_page, "cleanup_text_label",
            QObject::tr("*Important*: In Ruvela, select Administration > Shutdown > Restart Network\n\n"
                        "You must be logged in with admin privileges to do this\n\n"
                        "After clicking the Restart Network button in Ruvela, the Configuration > Diagnostics page "
                        "will report \"Lighting Network: Running\"\n\n"
                        "Also, you will want to Enable Daylight Harvesting in the Ruvela settings."));
        cleanup_text_label->setWordWrap(true);
        v->addWidget(cleanup_text_label);
        v->addWidget(hline(cleanup_page));
        v->addStretch();
        cleanup_done_pushButton = button(cleanup_page, "cleanup_done_pushButton", QObject::tr("Done"));
        v->addLayout(buttonRow({}, cleanup_done_pushButton));
    }

    QWidget::setTabOrder(review_next_pushButton, review_cancel_pushButton);
    QWidget::setTabOrder(review_cancel_pushButton, update_cancel_pushButton);
}
