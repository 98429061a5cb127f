#include "demofixturedialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <memory>

#include "closework.h"
#include "demoregisters.h"
#include "dialogfactory.h"
#include "fixturecharacterization.h"
#include "gateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "platform.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "prompts.h"

namespace {

const QString kSerialKey = QStringLiteral("fixtureSN");

// Waits of the connection, on its worker.
constexpr int kBeforeEnumerationMs = 500;
constexpr int kPollMs = 1000;
constexpr int kMaxPolls = 20;
constexpr int kPerChildMs = 200;
constexpr unsigned long kEnumerating = 255;

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, QPalette::Text, colour);
    palette.setColor(QPalette::Inactive, QPalette::Text, colour);
    palette.setColor(QPalette::Disabled, QPalette::Text, colour);
    widget->setPalette(palette);
}

}  // namespace

class Ui_DemoFixtureDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* m_snLineEdit = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* m_fixtureComboBox = nullptr;
    QPushButton* m_discoverButton = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_connectButton = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("DemoFixtureDialog"));
        dialog->resize(433, 238);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        gridLayout->addWidget(label, 0, 0, 1, 2);
        gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 1);
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        gridLayout->addWidget(label_2, 2, 1, 1, 2);
        gridLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 3, 0);
        m_snLineEdit = new QLineEdit(dialog);
        m_snLineEdit->setObjectName(QStringLiteral("m_snLineEdit"));
        m_snLineEdit->setMinimumWidth(180);
        gridLayout->addWidget(m_snLineEdit, 3, 1, 1, 2);
        label_3 = new QLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        gridLayout->addWidget(label_3, 4, 1, 1, 2);
        gridLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 5, 0);
        m_fixtureComboBox = new QComboBox(dialog);
        m_fixtureComboBox->setObjectName(QStringLiteral("m_fixtureComboBox"));
        m_fixtureComboBox->setMinimumWidth(180);
        m_fixtureComboBox->setEditable(false);
        m_fixtureComboBox->setEnabled(false);
        gridLayout->addWidget(m_fixtureComboBox, 5, 1, 1, 2);
        m_discoverButton = new QPushButton(dialog);
        m_discoverButton->setObjectName(QStringLiteral("m_discoverButton"));
        m_discoverButton->setMinimumWidth(100);
        // Until the window gives the adapter to discover with.
        m_discoverButton->setEnabled(false);
        gridLayout->addWidget(m_discoverButton, 5, 3);
        verticalLayout->addLayout(gridLayout);

        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_cancelButton = new QPushButton(dialog);
        m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
        m_cancelButton->setMinimumWidth(100);
        m_cancelButton->setAutoDefault(false);
        horizontalLayout->addWidget(m_cancelButton);
        m_connectButton = new QPushButton(dialog);
        m_connectButton->setObjectName(QStringLiteral("m_connectButton"));
        m_connectButton->setMinimumWidth(100);
        m_connectButton->setDefault(true);
        horizontalLayout->addWidget(m_connectButton);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("DemoFixtureDialog", text); };
        dialog->setWindowTitle(tr("Select Fixture"));
        label->setText(tr("Please select a Fixture:"));
        label_2->setText(tr("Via Serial Number:"));
        label_3->setText(tr("Via Wireless Discover:"));
        m_discoverButton->setText(tr("Discover"));
        m_cancelButton->setText(tr("Cancel"));
        m_connectButton->setText(tr("Connect"));
    }
};

DemoFixtureDialog::DemoFixtureDialog(QWidget* parent) : QDialog(parent), ui(new Ui_DemoFixtureDialog)
{
    ui->setupUi(this);
    ui->m_connectButton->setEnabled(false);
    connect(ui->m_connectButton, &QPushButton::clicked, this, &DemoFixtureDialog::tryConnect);
    connect(ui->m_cancelButton, &QPushButton::clicked, this, &DemoFixtureDialog::reject);
    ui->m_fixtureComboBox->installEventFilter(this);
    ui->m_snLineEdit->installEventFilter(this);
    // A saved number runs the text-change handling: Connect enabled, the field emphasised.
    ui->m_snLineEdit->setText(QSettings().value(kSerialKey).toString());
}

DemoFixtureDialog::~DemoFixtureDialog()
{
    delete m_pmu;
    qDeleteAll(m_fixtureCharacterizations);
    delete ui;
}

void DemoFixtureDialog::setGateway(Gateway* gateway, std::shared_ptr<const void> keep)
{
    m_gateway = gateway;
    m_keep = std::move(keep);
    ui->m_discoverButton->setEnabled(true);
}

PMU* DemoFixtureDialog::getPMU()
{
    PMU* pmu = m_pmu;
    m_pmu = nullptr;
    return pmu;
}

void DemoFixtureDialog::handleLeaveNetwork()
{
    ui->m_fixtureComboBox->clear();
    ui->m_fixtureComboBox->setEnabled(false);
}

void DemoFixtureDialog::aboutToQuit()
{
    QSettings().setValue(kSerialKey, ui->m_snLineEdit->text());
}

bool DemoFixtureDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->m_snLineEdit && event->type() == QEvent::FocusIn)
        drawAttentionTo(ui->m_snLineEdit);
    else if (watched == ui->m_fixtureComboBox && event->type() == QEvent::MouseButtonPress)
        drawAttentionTo(ui->m_fixtureComboBox);
    return false;
}

void DemoFixtureDialog::drawAttentionTo(QWidget* widget)
{
    if (widget == ui->m_snLineEdit) {
        setTextColour(ui->m_snLineEdit, Qt::black);
        setTextColour(ui->m_fixtureComboBox, Qt::darkGray);
        m_useSerialNumber = true;
    } else if (widget == ui->m_fixtureComboBox) {
        setTextColour(ui->m_snLineEdit, Qt::gray);
        setTextColour(ui->m_fixtureComboBox, Qt::black);
        ui->m_fixtureComboBox->setFocus();
        m_useSerialNumber = false;
    }
}

void DemoFixtureDialog::on_m_snLineEdit_textChanged(const QString&)
{
    updateControls();
    drawAttentionTo(ui->m_snLineEdit);
}

void DemoFixtureDialog::updateControls()
{
    ui->m_connectButton->setEnabled(!ui->m_snLineEdit->text().isEmpty()
                                    || !ui->m_fixtureComboBox->currentText().isEmpty());
    ui->m_fixtureComboBox->setEnabled(ui->m_fixtureComboBox->count() > 0);
}

void DemoFixtureDialog::on_m_discoverButton_clicked()
{
    ui->m_discoverButton->setEnabled(false);
    drawAttentionTo(ui->m_fixtureComboBox);
    KXDebug(100, Q_FUNC_INFO);
    ui->m_fixtureComboBox->clear();
    ui->m_fixtureComboBox->setEnabled(false);
    // The cleared list is painted before the round begins.
    repaint();
    // The answers and the end of the round arrive as the adapter's signals; the request goes out
    // from a worker.
    if (Gateway* gateway = m_gateway)
        PressWork::startThen(
            this, QStringLiteral("demonstration fixture discovery"), [gateway] { gateway->discoverPMUs(10, 10, 0); },
            {}, m_keep);
}

void DemoFixtureDialog::slotPMUDiscovered(PMU* pmu)
{
    const QString sn = pmu->getEESNStr();
    KXDebug(100, Q_FUNC_INFO) << "Discovered PMU S/N" << sn;
    ui->m_fixtureComboBox->setEnabled(true);
    // After the entries equal to it: a fixture that answers twice is listed twice.
    int at = 0;
    while (at < ui->m_fixtureComboBox->count() && ui->m_fixtureComboBox->itemText(at).compare(sn) <= 0)
        ++at;
    ui->m_fixtureComboBox->insertItem(at, sn);
    ui->m_connectButton->setEnabled(true);
}

void DemoFixtureDialog::slotPMUDiscoverTimeout()
{
    if (ui->m_fixtureComboBox->count() == 0) {
        Prompts::warning(this, QStringLiteral("Discover Failure"),
                         QStringLiteral("Unable to discover fixtures.\n\nTry to discover again or enter the "
                                        "fixture's serial number."));
        ui->m_fixtureComboBox->setEnabled(false);
    }
    ui->m_discoverButton->setEnabled(true);
}

void DemoFixtureDialog::connectError(const QString& text, const QString& title)
{
    Prompts::critical(this, title.isEmpty() ? tr("Connect Error") : title, text);
}

bool DemoFixtureDialog::getSerialNumberForConnect(unsigned long& sn)
{
    sn = 0;
    bool ok = false;
    if (m_useSerialNumber && !ui->m_snLineEdit->text().isEmpty()) {
        const QString text = ui->m_snLineEdit->text();
        sn = text.toULong(&ok, 16);
        if (!ok)
            connectError(tr("Invalid serial number in edit field: %1").arg(text));
        return ok;
    }
    const QString text = ui->m_fixtureComboBox->currentText();
    sn = text.toULong(&ok, 16);
    if (!ok)
        connectError(tr("Invalid serial number in combo box: %1").arg(text));
    return ok;
}

struct DemoFixtureDialog::Probe
{
    std::unique_ptr<PMU_Remote> pmu;
    KXClock* clock = nullptr;
    // Why it did not connect; empty when it did (or was stopped).
    QString error;
    QString errorTitle;
    // Every DALI child is of a characterizable kind: the choice comes next.
    bool characterize = false;
};

void DemoFixtureDialog::tryConnect()
{
    if (isConnecting())
        return;
    unsigned long sn = 0;
    if (getSerialNumberForConnect(sn))
        verifyConnect(sn);
}

bool DemoFixtureDialog::isConnecting() const
{
    return PressWork::isRunning(m_connect);
}

void DemoFixtureDialog::verifyConnect(unsigned long sn)
{
    KXDebug(100, Q_FUNC_INFO);
    auto p = std::make_shared<Probe>();
    p->clock = KXClock::current();
    p->pmu = std::make_unique<PMU_Remote>(sn, unsigned(sn & 0xFFFF));
    p->pmu->setGateway(m_gateway);
    ui->m_connectButton->setEnabled(false);
    m_connect = PressWork::startThen(
        this, QStringLiteral("demonstration fixture connect"), [p] { probe(*p); },
        [this, p] {
            updateControls();
            if (!p->error.isEmpty())
                return connectError(p->error, p->errorTitle);
            if (!p->characterize)
                return connected(p);
            loadInternalFixtureConfigurations();
            loadUserFixtureConfigurations();
            int chosen = -1;
            bool applyToAll = false;
            const bool confirmed = DialogFactory::instance().runChooseFixtureCharacterization(
                this, tr("Demo Fixture"), 0, m_fixtureCharacterizations, chosen, applyToAll);
            // Written only when one was chosen: a cancelled choice leaves the children as they are.
            if (!confirmed) {
                KXDebug(100, Q_FUNC_INFO) << "Characterization choice cancelled; connecting without writing it";
                return connected(p);
            }
            if (chosen < 0 || chosen >= m_fixtureCharacterizations.size()) {
                KXDebug(1, Q_FUNC_INFO) << "No characterization chosen (index" << chosen << "of"
                                        << int(m_fixtureCharacterizations.size()) << "); connecting without writing one";
                return connected(p);
            }
            const FixtureCharacterization* fc = m_fixtureCharacterizations.at(chosen);
            writeCharacterization(p, fc->m_mindim, fc->m_curve);
        },
        m_keep);
}

void DemoFixtureDialog::probe(Probe& p)
{
    const char* const fn = Q_FUNC_INFO;
    PMU_Remote& pmu = *p.pmu;
    const auto fail = [&p](const QString& text, const QString& title = QString()) {
        p.error = text;
        p.errorTitle = title;
    };
    unsigned long value = 0;
    if (!pmu.getRegister(PMU_PRODUCT_CODE, value).isSuccess())
        return fail(tr("Unable to connect to fixture."));
    pmu.m_EEprodCode = quint32(value);
    pmu.prodCodeWasUpdated();
    if (!pmu.supportsKXACalibration())
        return;

    unsigned long n = 0;
    if (!pmu.getRegister(PMU_NUMBER_OF_LIGHT_BARS, n).isSuccess())
        return fail(tr("Unable to connect to fixture to get child count."));
    if (n != 0) {
        KXDebug(100, fn) << "KXA with children:" << n;
        pmu.setDaliChildCount(quint8(qMin<unsigned long>(n, 255)));
    } else {
        // A stopped connect waits no more: its dialog has closed.
        if (!KXWorker::devicePause(p.clock, kBeforeEnumerationMs))
            return;
        if (!pmu.enumerateKXA().isSuccess())
            return fail(tr("Unable to enumarate KXA."));
        int polls = 0;
        do {
            if (!KXWorker::devicePause(p.clock, kPollMs))
                return;
            ++polls;
            unsigned long read = 0;
            if (!pmu.getRegister(PMU_NUMBER_OF_LIGHT_BARS, read).isSuccess())
                continue;  // n stays as it was
            n = read;
            if (n == kEnumerating)
                KXDebug(999, fn) << "Still Enumerating" << pmu.getEESNStr();
            else if (n == 0)
                return fail(tr("KXA reports 0 children."), tr("Enumeration Error"));
            else
                pmu.setDaliChildCount(quint8(qMin<unsigned long>(n, 255)));
        } while (n == kEnumerating && polls < kMaxPolls);
        // Still enumerating after the last poll: 255 is no child count.
        if (n == kEnumerating) {
            KXDebug(1, fn) << "KXA" << pmu.getEESNStr() << "still enumerating after" << polls << "polls";
            return fail(tr("KXA is still enumerating."), tr("Enumeration Error"));
        }
    }
    // A failed first poll, and the adapter kinds other than the plain one, connect as they are.
    if (n == 0 || !pmu.m_isKXA)
        return;

    for (unsigned long i = 0; i < n; ++i) {
        if (!KXWorker::devicePause(p.clock, kPerChildMs))
            return;
        // The last four bytes of the child's GTIN, then the status "01" of an answer.
        QString reply;
        if (!pmu.readDaliMemoryBank(quint8(i), 0, 5, 4, reply).isSuccess() || !reply.endsWith(QLatin1String("01")))
            return fail(tr("Error getting GTIN bytes 5-8 of child."));
        bool ok = false;
        const unsigned int code = reply.chopped(2).toUInt(&ok, 16);
        if (!ok)
            return fail(tr("Error converting product code of child."));
        platform row;
        if (!platformmap_get_platform(row, code))
            return;
        if (!row.name.startsWith(QLatin1String("KXA-CA")) && !row.name.startsWith(QLatin1String("KXA-FA")))
            return;
    }
    p.characterize = true;
}

void DemoFixtureDialog::writeCharacterization(const std::shared_ptr<Probe>& p, qint32 mindim, const QList<qint32>& curve)
{
    const char* const fn = Q_FUNC_INFO;
    ui->m_connectButton->setEnabled(false);
    m_connect = PressWork::startThen(
        this, QStringLiteral("demonstration characterization"),
        [p, mindim, curve, fn] {
            if (!p->pmu->writeAllDaliChildrenMinDim(mindim, false)) {
                p->error = tr("Failed to set min dim.");
                return;
            }
            KXDebug(100, fn) << "Set min dim";
            if (!p->pmu->writeAllDaliChildrenCurve(curve, false)) {
                p->error = tr("Failed to write characterization data.");
                return;
            }
            KXDebug(100, fn) << "Wrote characterization data";
        },
        [this, p] {
            updateControls();
            if (!p->error.isEmpty())
                return connectError(p->error);
            connected(p);
        },
        m_keep);
}

void DemoFixtureDialog::connected(const std::shared_ptr<Probe>& p)
{
    delete m_pmu;
    m_pmu = p->pmu.release();
    accept();
}

void DemoFixtureDialog::loadInternalFixtureConfigurations()
{
    KXDebug(500, Q_FUNC_INFO);
    QList<FixtureCharacterization*> read;
    FixtureCharacterization::fromFile(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile(), read);
    for (FixtureCharacterization* fc : std::as_const(read))
        addFixtureCharacterizationIfUnique(fc);
}

void DemoFixtureDialog::loadUserFixtureConfigurations()
{
    KXDebug(500, Q_FUNC_INFO);
    const QString folder = FixtureCharacterization::getPathToUserFixtureConfigurations();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        QList<FixtureCharacterization*> read;
        FixtureCharacterization::fromFile(folder + QLatin1Char('/') + name, read);
        for (FixtureCharacterization* fc : std::as_const(read))
            addFixtureCharacterizationIfUnique(fc);
    }
}

void DemoFixtureDialog::addFixtureCharacterizationIfUnique(FixtureCharacterization* fc)
{
    for (const FixtureCharacterization* have : std::as_const(m_fixtureCharacterizations)) {
        if (*have == *fc) {
            delete fc;
            return;
        }
    }
    m_fixtureCharacterizations.append(fc);
}
