#include "bifurcationdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "kxdebug.h"

namespace {
constexpr quint64 kFactoryDefaultPanId = 0xDECAFBADull;

void logBadField(const char* function, const char* what, const QString& field)
{
    KXDebug d(1, function);
    d << what;
    d.writeRaw(QLatin1Char('\'') + field + QLatin1Char('\''));
}
}  // namespace

BifurcationDialog::BifurcationDialog(QWidget* parent) : QDialog(parent), ui(new Form)
{
    setObjectName(QStringLiteral("BifurcationDialog"));
    setWindowTitle(tr("Bifurcated Network"));
    setWindowModality(Qt::ApplicationModal);
    resize(387, 255);
    auto* layout = new QVBoxLayout(this);
    ui->label = new QLabel(tr("The network you are joining appears to be bifurcated. Please select which segment "
                              "you wish to join and click Join, or Cancel."),
                           this);
    ui->label->setObjectName(QStringLiteral("label"));
    ui->label->setWordWrap(true);
    layout->addWidget(ui->label);
    ui->listWidget = new QListWidget(this);
    ui->listWidget->setObjectName(QStringLiteral("listWidget"));
    layout->addWidget(ui->listWidget);
    ui->label_2 = new QLabel(tr("* Note: It is important NOT to have fixtures joined to two different networks with "
                                "the same ID. You should move any fixtures on this network to a new network."),
                             this);
    ui->label_2->setObjectName(QStringLiteral("label_2"));
    ui->label_2->setWordWrap(true);
    layout->addWidget(ui->label_2);
    auto* buttons = new QHBoxLayout();
    ui->cancel_pushButton = new QPushButton(tr("Cancel"), this);
    ui->cancel_pushButton->setObjectName(QStringLiteral("cancel_pushButton"));
    ui->join_pushButton = new QPushButton(tr("Join"), this);
    ui->join_pushButton->setObjectName(QStringLiteral("join_pushButton"));
    buttons->addWidget(ui->cancel_pushButton);
    buttons->addWidget(ui->join_pushButton);
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
}

BifurcationDialog::~BifurcationDialog()
{
    delete ui;
}

void BifurcationDialog::setNetworkList(const QStringList& entries)
{
    ui->listWidget->clear();
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(QLatin1Char(','));
        bool ok = false;
        const quint64 panid = fields.at(0).toULongLong(&ok, 16);
        if (!ok) {
            logBadField(Q_FUNC_INFO, "Bug: Failed to convert str to panid:", fields.at(0));
            continue;
        }
        const QString shortField = fields.size() > 1 ? fields.at(1) : QString();
        const quint32 shortPanId = shortField.toUInt(&ok, 16);
        if (!ok) {
            logBadField(Q_FUNC_INFO, "Bug: Failed to convert str to short panid:", shortField);
            continue;
        }
        const QString shortText = QStringLiteral("%1").arg(shortPanId, 4, 16, QLatin1Char('0'));
        QString text;
        if (panid == kFactoryDefaultPanId) {
            text = tr("Factory Default Network [%1]").arg(shortText);
        } else {
            const quint32 group = quint32((panid >> 8) & 0x7F);
            const quint32 freq = quint32(panid & 0xFF);
            if (group >= 8 && group != 25)
                KXDebug(1, Q_FUNC_INFO) << "Bug: Illegal panid_group from panid:" << panid;
            if (freq == 0 || freq > 16)
                KXDebug(1, Q_FUNC_INFO) << "Bug: Illegal panid_freq from panid:" << panid;
            text = QStringLiteral("%1%2 [%3]")
                       .arg(QChar(char16_t(u'A' + group)))
                       .arg(freq, 2, 10, QLatin1Char('0'))
                       .arg(shortText);
        }
        auto* row = new QListWidgetItem(text, ui->listWidget);
        row->setData(Qt::UserRole, entry);
    }
}

QString BifurcationDialog::getNetworkStr() const
{
    const QListWidgetItem* row = ui->listWidget->currentItem();
    return row ? row->data(Qt::UserRole).toString() : QString();
}

void BifurcationDialog::on_join_pushButton_pressed()
{
    accept();
}

void BifurcationDialog::on_cancel_pushButton_pressed()
{
    reject();
}
