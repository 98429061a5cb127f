#include "scanactivenetworksdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

#include "closework.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "rvnetwork.h"

namespace {

const QString kSortByRssi = QStringLiteral("sortByRssi");

}  // namespace

ScanActiveNetworksDialog::ScanActiveNetworksDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScanActiveNetworksDialog"));
    setWindowTitle(tr("Scan for Active Networks"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    QMargins margins = layout->contentsMargins();
    margins.setBottom(6);
    layout->setContentsMargins(margins);

    auto* label = new QLabel(tr("Found networks:"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setUndoRedoEnabled(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_text, 1);

    auto* row = new QHBoxLayout;
    m_sortByRssi = new QCheckBox(tr("Sort by signal strength"), this);
    m_sortByRssi->setObjectName(QStringLiteral("sortByRssi_checkBox"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done_pushButton"));
    m_done->setAutoDefault(false);
    m_scan = new QPushButton(tr("Scan"), this);
    m_scan->setObjectName(QStringLiteral("scan_pushButton"));
    m_scan->setDefault(true);
    row->addWidget(m_sortByRssi);
    row->addStretch(1);
    row->addWidget(m_done);
    row->addWidget(m_scan);
    layout->addLayout(row);
    resize(360, 320);

    m_sortByRssi->setChecked(QSettings().value(kSortByRssi, false).toBool());
    connect(m_sortByRssi, &QCheckBox::toggled, this, &ScanActiveNetworksDialog::on_sortByRssi_checkBox_toggled);
    connect(m_scan, &QPushButton::pressed, this, &ScanActiveNetworksDialog::on_scan_pushButton_pressed);
    connect(m_done, &QPushButton::pressed, this, &ScanActiveNetworksDialog::on_done_pushButton_pressed);
    KXClock::current()->singleShot(50, this, [this] { on_scan_pushButton_pressed(); });
}

ScanActiveNetworksDialog::~ScanActiveNetworksDialog()
{
    QSettings().setValue(kSortByRssi, m_sortByRssi->isChecked());
}

void ScanActiveNetworksDialog::appendLine(const QString& text, Qt::GlobalColor color)
{
    QTextCharFormat format;
    format.setForeground(QColor(color));
    m_text->setCurrentCharFormat(format);
    m_text->appendPlainText(text);
    format.setForeground(QColor(Qt::black));
    m_text->setCurrentCharFormat(format);
}

void ScanActiveNetworksDialog::on_scan_pushButton_pressed()
{
    if (PressWork::isRunning(m_scanWork))
        return;  // one scan at a time: its end enables Scan again
    m_scan->setEnabled(false);
    appendLine(QStringLiteral("Starting scan:"), Qt::black);
    KXClock::current()->singleShot(100, this, [this] { slotStartScan(); });
}

void ScanActiveNetworksDialog::slotStartScan()
{
    if (PressWork::isRunning(m_scanWork))
        return;
    GlobalGateway::Instance()->getGateway(this, true);
    // The prompt's wait runs the window's events: a close meanwhile ends the press (startThen).
    std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway();
    if (!adapter) {
        appendLine(tr("No USB wireless adaptor found."), Qt::red);
        return;  // Scan stays disabled: only Done is left
    }
    m_results.clear();
    struct Scan
    {
        std::shared_ptr<EmberGateway> adapter;
        QList<networkFoundResultWithRssi> found;
        KXResult result = KXResult::Failure;
        bool silent = false;
    };
    auto scan = std::make_shared<Scan>();
    scan->adapter = std::move(adapter);
    setCursor(Qt::BusyCursor);
    m_scanWork = PressWork::startThen(
        this, QStringLiteral("network scan"),
        [scan] {
            scan->result = scan->adapter->findAllNetworks(scan->found);
            // Its request unanswered: the adapter's silence, not a scan that did not complete.
            scan->silent = scan->result == KXResult::Timeout && EmberGateway::lastRequestOfThisThreadUnanswered();
        },
        [this, scan] { scanEnded(scan->found, scan->result, scan->silent); }, scan);
}

void ScanActiveNetworksDialog::scanEnded(const QList<networkFoundResultWithRssi>& found, KXResult result, bool silent)
{
    unsetCursor();
    m_results = found;
    if (result == KXResult::Success)
        sortAndDisplayList();
    else if (silent)
        appendLine(GlobalGateway::silentAdapterText(), Qt::red);
    else
        appendLine(tr("Error returned from findNetwork: %1").arg(result.toString()), Qt::red);
    m_scan->setEnabled(true);
}

void ScanActiveNetworksDialog::sortNetworks(QList<networkFoundResultWithRssi>& list, bool byRssi)
{
    using R = networkFoundResultWithRssi;
    if (byRssi) {
        // The byte as unsigned: the radio's negative dBm values put the strongest first.
        std::stable_sort(list.begin(), list.end(),
                         [](const R& a, const R& b) { return quint8(a.rssi) > quint8(b.rssi); });
        return;
    }
    std::stable_sort(list.begin(), list.end(), [](const R& a, const R& b) { return a.nwid < b.nwid; });
    std::stable_partition(list.begin(), list.end(),
                          [](const R& r) { return r.nwid == RVNetwork::s_FactoryDefaultNwidStr; });
}

void ScanActiveNetworksDialog::sortAndDisplayList()
{
    sortNetworks(m_results, m_sortByRssi->isChecked());
    m_text->clear();
    for (const networkFoundResultWithRssi& r : std::as_const(m_results))
        appendLine(r.panVariant.isEmpty() ? r.nwid : r.nwid + QStringLiteral(" [") + r.panVariant + QLatin1Char(']'),
                   Qt::black);
    appendLine(QString(), Qt::black);
}

void ScanActiveNetworksDialog::on_sortByRssi_checkBox_toggled(bool)
{
    // A scan's own end prints the list it found, in the box's order then.
    if (PressWork::isRunning(m_scanWork))
        return;
    sortAndDisplayList();
}

void ScanActiveNetworksDialog::on_done_pushButton_pressed()
{
    reject();
}
