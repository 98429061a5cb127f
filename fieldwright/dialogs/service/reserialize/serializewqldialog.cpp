#include "serializewqldialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimeZone>
#include <QUuid>
#include <QVBoxLayout>

#include "adapterjoin.h"
#include "closework.h"
#include "embergateway.h"
#include "fixturecharacterization.h"
#include "kxdebug.h"
#include "platformmap.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "wqlservicedata.h"

namespace {

const char* const s_tag = "SerializeWQLDialog";

QString hex(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

const QRegularExpression& snPattern()
{
    static const QRegularExpression re(QStringLiteral("^[\\dA-F]{7,8}$"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& labelPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The DALI values of the three sizes of the family.
struct GroupValues
{
    const char* curve;  // the nine points and their check value
    const char* daliMin;
    quint16 minDimRegister;
};
const GroupValues s_groups[3] = {
    {"47,59138,0,0,0,22,0,0,0,59207", "1c", 0x71E4},
    {"50,58152,0,0,0,22,0,0,0,58224", "1b", 0x7265},
    {"54,58157,0,0,0,22,0,0,0,58233", "1a", 0x72E6},
};

}  // namespace

SerializeWQLDialog::SerializeWQLDialog(PMU* pmu, RVModel* model, QWidget* parent) : QDialog(parent), m_model(model)
{
    buildForm();
    // The window the dialog reports its record changes to, when it has that slot.
    if (parent && parent->metaObject()->indexOfSlot("slotMapChanged()") >= 0)
        connect(this, SIGNAL(sigMapChanged()), parent, SLOT(slotMapChanged()));

    m_groups->addItem(QStringLiteral("FDN"));
    for (int g = 1; g <= 8; ++g)
        m_groups->addItem(QString(QChar(u'A' + g - 1)));
    for (int f = 1; f <= 16; ++f)
        m_freqs->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')));
    if (pmu) {
        m_oldSn->setText(hex(pmu->m_EEsn, 8).toUpper());
        quint32 group = 0;
        quint32 freq = 0;
        if (RVNetwork::groupAndFreqFromNwid(pmu->m_networkId, &group, &freq)) {
            if (group == 0 && freq == 7) {
                m_groups->setCurrentIndex(0);
            } else if (group >= 1 && group <= 8 && freq >= 1 && freq <= 16) {
                m_groups->setCurrentIndex(int(group));
                m_freqs->setCurrentIndex(int(freq) - 1);
            }
        }
    } else {
        m_oldSn->clear();
        m_oldSn->setFocus();
    }
    on_netGroup_comboBox_currentIndexChanged(m_groups->currentIndex());
    m_newSn->clear();
    for (const WqlServiceData::Model& m : WqlServiceData::instance().models)
        m_prodCode->addItem(QCoreApplication::translate("SerializeWQLDialog", m.name.toUtf8().constData()),
                            QVariant::fromValue<quint32>(m.code));
    for (int rev : {2, 5, 7})
        m_rev->addItem(QStringLiteral("%1").arg(rev, 2, 10, QLatin1Char('0')), rev);
    m_prodCode->setCurrentIndex(-1);
    m_rev->setCurrentIndex(-1);
    QMetaObject::connectSlotsByName(this);
    updateButtonsStatus();

    m_join = new AdapterJoin(this);
    m_join->setLeaveOnClose(false);
    // The run says its own join's texts; the waits for the network's lock or the adapter come here.
    m_join->setReport([this](const QString& text, bool) { printToLog(text); });
}

SerializeWQLDialog::~SerializeWQLDialog() = default;

void SerializeWQLDialog::buildForm()
{
    setWindowTitle(tr("WQL Repair Dialog"));
    auto* layout = new QVBoxLayout(this);
    for (const QString& text :
         {tr("- Select the appropriate wireless network and enter (or scan) the current and corrected serial numbers."),
          tr("- Press Reprogram Fixture to update the fixture's Serial Number, Product Code, and apply the proper DALI "
             "settings."),
          tr("- Make sure the Product Type combo box reflects the correct fixture model.")}) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* form = new QFormLayout;
    auto* network = new QHBoxLayout;
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("netGroup_comboBox"));
    m_freqs = new QComboBox(this);
    m_freqs->setObjectName(QStringLiteral("netFreq_comboBox"));
    network->addWidget(m_groups);
    network->addWidget(m_freqs);
    network->addStretch();
    form->addRow(tr("Network:"), network);
    m_oldSn = new QLineEdit(this);
    m_oldSn->setObjectName(QStringLiteral("oldSn_lineEdit"));
    m_oldSn->setMaxLength(8);
    m_oldSn->setMinimumWidth(350);
    form->addRow(tr("Current Serial Number:"), m_oldSn);
    m_newSn = new QLineEdit(this);
    m_newSn->setObjectName(QStringLiteral("newSn_lineEdit"));
    m_newSn->setMinimumWidth(350);
    form->addRow(tr("Correct SN or Barcode:"), m_newSn);
    auto* product = new QHBoxLayout;
    m_prodCode = new QComboBox(this);
    m_prodCode->setObjectName(QStringLiteral("prodCode_comboBox"));
    m_rev = new QComboBox(this);
    m_rev->setObjectName(QStringLiteral("rev_comboBox"));
    product->addWidget(m_prodCode, 1);
    product->addWidget(new QLabel(tr("Rev:"), this));
    product->addWidget(m_rev);
    form->addRow(tr("Product Type:"), product);
    layout->addLayout(form);
    m_reprogram = new QPushButton(tr("Reprogram Fixture"), this);
    m_reprogram->setObjectName(QStringLiteral("reprogramFixture_pushButton"));
    m_reprogram->setAutoDefault(false);
    layout->addWidget(m_reprogram);
    m_log = new QTextEdit(this);
    m_log->setObjectName(QStringLiteral("textEdit"));
    m_log->setReadOnly(true);
    layout->addWidget(m_log, 1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done_pushButton"));
    m_done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
    resize(560, 520);
    QWidget* order[] = {m_groups, m_freqs, m_oldSn, m_newSn, m_prodCode, m_rev, m_reprogram, m_done, m_log};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

quint32 SerializeWQLDialog::buildTime()
{
    return quint32(QDateTime(QDate(2016, 7, 1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch());
}

int SerializeWQLDialog::getFCAndMinDimForProdCode(quint32 modelCode, FixtureCharacterization& fc,
                                                  quint16& minDimRegister, QStringList& texts)
{
    const int group = WqlServiceData::instance().groupOf(modelCode);
    if (group < 1 || group > 3)
        return 1;
    const GroupValues& g = s_groups[group - 1];
    texts = QStringList {QString(), QString(), QString::fromLatin1(g.curve), QString::fromLatin1(g.daliMin)};
    if (!FixtureCharacterization::createFromStrings(fc, texts[0], texts[1], texts[2], texts[3]))
        return 2;
    minDimRegister = g.minDimRegister;
    return 0;
}

void SerializeWQLDialog::printToLog(const QString& text)
{
    KXDebug(100, s_tag) << QStringLiteral("\"%1\"").arg(text);
    m_log->setTextColor(Qt::black);
    m_log->append(text);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void SerializeWQLDialog::printToLogRed(const QString& text)
{
    KXDebug(100, s_tag) << QStringLiteral("\"%1\"").arg(text);
    m_log->setTextColor(Qt::red);
    m_log->append(text);
    m_log->setTextColor(Qt::black);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void SerializeWQLDialog::on_netGroup_comboBox_currentIndexChanged(int index)
{
    m_freqs->setEnabled(index >= 1);
}

void SerializeWQLDialog::on_oldSn_lineEdit_textChanged(const QString&)
{
    updateButtonsStatus();
}

void SerializeWQLDialog::on_newSn_lineEdit_textChanged(const QString&)
{
    updateButtonsStatus();
}

void SerializeWQLDialog::on_prodCode_comboBox_currentIndexChanged(int)
{
    updateButtonsStatus();
}

void SerializeWQLDialog::on_rev_comboBox_currentIndexChanged(int)
{
    updateButtonsStatus();
}

void SerializeWQLDialog::on_done_pushButton_pressed()
{
    reject();
}

bool SerializeWQLDialog::findProdCodeAndRev(const QString& name, const QString& rev)
{
    int p = -1;
    int r = -1;
    for (int i = 0; i < m_prodCode->count(); ++i)
        if (m_prodCode->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            p = i;
    for (int i = 0; i < m_rev->count(); ++i)
        if (m_rev->itemText(i).compare(rev, Qt::CaseInsensitive) == 0)
            r = i;
    if (p < 0 || r < 0) {
        KXDebug(700, s_tag) << "Prodcode:" << QStringLiteral("\"%1\"").arg(name) << " & Rev:"
                            << QStringLiteral("\"%1\"").arg(rev) << "not found";
        return false;
    }
    const QSignalBlocker b1(m_prodCode);
    const QSignalBlocker b2(m_rev);
    m_prodCode->setCurrentIndex(p);
    m_rev->setCurrentIndex(r);
    KXDebug(100, s_tag) << QStringLiteral("prodCode = %1  rev = %2")
                               .arg(hex(m_prodCode->itemData(p).value<quint32>(), 8), hex(m_rev->itemData(r).toUInt(), 2));
    return true;
}

void SerializeWQLDialog::updateButtonsStatus()
{
    if (!m_reprogram)
        return;
    const QString old = m_oldSn->text();
    bool ok = false;
    const bool oldValid = old.size() == 8 && snPattern().match(old).hasMatch() && (old.toUInt(&ok, 16), ok);
    const QString text = m_newSn->text();
    bool valid = false;
    if (text.size() == 8 && snPattern().match(text).hasMatch()) {
        bool converts = false;
        text.toUInt(&converts, 16);
        valid = oldValid && converts;
    } else if (const QRegularExpressionMatch m = labelPattern().match(text); m.hasMatch()) {
        bool converts = false;
        m.captured(1).toUInt(&converts, 16);
        const QString name = m.captured(2);
        const QString rev = m.captured(3);
        if (converts && platformmap_get_prodCodeRegVal(name, rev) != 0) {
            findProdCodeAndRev(name, rev);
            valid = oldValid;
        } else {
            KXDebug(1, s_tag) << "Invalid prodcode/rev or int conversion:" << QStringLiteral("\"%1\"").arg(name)
                              << QStringLiteral("\"%1\"").arg(rev) << (converts ? "true" : "false");
        }
    }
    m_reprogram->setEnabled(valid && m_prodCode->currentIndex() >= 0 && m_rev->currentIndex() >= 0);
}

void SerializeWQLDialog::stop()
{
    printToLogRed(tr("--- Stopped Reprogramming ---"));
}

void SerializeWQLDialog::on_reprogramFixture_pushButton_pressed()
{
    if (m_join->isBusy())
        return;
    printToLog(tr("--- Beginning Reprogramming ---"));
    if (!m_join->takeAdapter()) {
        printToLog(tr("No USB Wireless Adapter found"));
        return stop();
    }
    const QString nwid =
        m_groups->currentIndex() == 0 ? RVNetwork::s_FactoryDefaultNwidStr : m_groups->currentText() + m_freqs->currentText();
    m_join->setTarget(nwid);
    printToLog(tr("Joining %1").arg(nwid));

    // The run's copies: the form's values, the record by its uuid (looked up at each change).
    struct Run
    {
        std::shared_ptr<EmberGateway> adapter;
        quint32 oldSn, newSn, model, rev;
        QUuid record;
        bool stopped = false;
        bool ended = false;
    };
    auto run = std::make_shared<Run>();
    run->adapter = m_join->heldAdapter();
    run->oldSn = m_oldSn->text().left(8).toUInt(nullptr, 16);
    run->newSn = m_newSn->text().left(8).toUInt(nullptr, 16);
    run->model = m_prodCode->currentData().value<quint32>();
    run->rev = m_rev->currentData().toUInt();
    if (PMU* record = m_model ? m_model->getPMUbySN(run->oldSn) : nullptr)
        run->record = record->m_uuid;
    const QPointer<QObject> guard(this);
    // Worker: a line of the log, and a change of the record with its line, on the window's thread.
    auto log = [this, guard](const QString& text, bool red = false) {
        AdapterJoin::post(guard, [this, text, red] { red ? printToLogRed(text) : printToLog(text); });
    };
    auto change = [this, guard, run](std::function<void(PMU&)> set, const QString& text) {
        AdapterJoin::post(guard, [this, run, set, text] {
            PMU* record = m_model && !run->record.isNull() ? m_model->getPMUbyUUID(run->record) : nullptr;
            if (!record)
                return;
            set(*record);
            emit sigMapChanged();
            printToLog(text);
        });
    };
    auto work = [run, log, change, nwid] {
        log(tr("Joined network %1").arg(nwid));
        run->stopped = true;
        quint16 minDimRegister = 0;
        FixtureCharacterization fc;
        QStringList texts;
        const int found = getFCAndMinDimForProdCode(run->model, fc, minDimRegister, texts);
        if (found == 1)
            return log(tr("Error: Invalid ProdCode for WQL reprogramming: %1").arg(hex(run->model, 8)));
        if (found == 2)
            return log(tr("Error: FixtureCharacterization::createFromStrings failed with: %1, %2, %3, %4")
                           .arg(texts.value(0), texts.value(1), texts.value(2), texts.value(3)));

        const quint32 oldSn = run->oldSn;
        const quint32 newSn = run->newSn;
        PMU_Remote remote(oldSn, oldSn & 0xFFFF);
        remote.setGateway(run->adapter.get());
        log(tr("Connecting to fixture 0x%1").arg(hex(oldSn, 8).toUpper()));
        // Each write, then its lines; false (its red line said) when it failed or the close stopped it.
        auto wrote = [&](bool ok, const QString& failed) {
            if (KXWorker::currentCancelled())
                return false;
            if (!ok)
                log(failed, true);
            return ok;
        };
        if (!wrote(remote.setRegister(0x0002, newSn, true).isSuccess(),
                   tr("Unable to connect to fixture 0x%1.").arg(hex(oldSn, 8).toUpper())))
            return;
        log(tr("Set the serial number to 0x%1").arg(hex(newSn, 8)));
        change([newSn](PMU& r) { r.m_EEsn = newSn; },
               tr("Updated the fixture's serial number in the map to 0x%1").arg(hex(newSn, 8)));

        const quint32 prodCode = (run->model << 8) | run->rev;
        if (!wrote(remote.setRegister(0x0001, prodCode, true).isSuccess(),
                   tr("Error writing prodCode 0x%1.").arg(hex(prodCode, 8))))
            return;
        log(tr("Set product code to 0x%1").arg(hex(prodCode, 8)));
        change(
            [prodCode](PMU& r) {
                r.m_EEprodCode = prodCode;
                r.prodCodeWasUpdated();
            },
            tr("Updated the fixture's product code in the map to 0x%1").arg(hex(prodCode, 8)));

        if (!wrote(remote.setRegister(0x002D, minDimRegister, false).isSuccess(),
                   tr("Error writing min dim 0x%1.").arg(hex(minDimRegister, 4))))
            return;
        log(tr("Set the min dim to 0x%1").arg(hex(minDimRegister, 4)));
        change([minDimRegister](PMU& r) { r.m_EEminDim = minDimRegister; },
               tr("Updated the fixture's min dim in the map to 0x%1").arg(hex(minDimRegister, 4)));

        const quint32 built = buildTime();
        if (!wrote(remote.setRegister(0x001A, built, true).isSuccess(),
                   tr("Error writing build time %1.").arg(hex(built, 8))))
            return;
        log(tr("Set the build time to 0x%1").arg(hex(built, 8)));
        change([built](PMU& r) { r.m_EEbuildTime = built; },
               tr("Updated the fixture's build time in the map to 0x%1").arg(hex(built, 8)));

        if (!wrote(remote.setRegister(0x003A, 0, true).isSuccess(), tr("Error writing hardware revision.")))
            return;
        log(tr("Set the hardware revision to 0x00000000"));
        change([](PMU& r) { r.m_EEhwRev = 0; }, tr("Updated the fixture's hardware revision in the map to 0"));

        if (!wrote(remote.writeAllDaliChildrenMinDim(fc.m_mindim, true),
                   tr("Failed to set the DALI min dim to %1.").arg(fc.m_mindim)))
            return;
        log(tr("Wrote the DALI min dim: %1.").arg(fc.m_mindim));
        QList<int> curve(fc.m_curve.begin(), fc.m_curve.end());
        if (!wrote(remote.writeAllDaliChildrenCurve(curve, true), tr("Failed to write the DALI dim curve.")))
            return;
        QString text = tr("Wrote the DALI curve: %1, %2, %3, %4, %5, %6, %7, %8, %9.");
        for (int v : curve)
            text = text.arg(v);
        log(text);
        run->stopped = false;
    };
    m_reprogram->setEnabled(false);
    const bool started = m_join->runOnTarget(
        std::move(work),
        [this, run](KXResult result) {
            updateButtonsStatus();
            if (result != KXResult::Success) {
                printToLog(tr("Couldn't join network"));
                return stop();
            }
            if (run->stopped)
                return stop();
            printToLog(tr("--- End Reprogramming ---"));
        },
        false);
    if (!started)
        updateButtonsStatus();
}
