#include "encryptiondialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

#include "pmu.h"
#include "rvmodel.h"

namespace {

// Counts the fixtures that match; list gets the first nine serial numbers, then "...".
int countFixtures(RVModel* model, QString& list, const std::function<bool(const PMU&)>& counts)
{
    list.clear();
    int n = 0;
    for (const PMU* pmu : std::as_const(model->m_pmus)) {
        if (!pmu || !counts(*pmu))
            continue;
        ++n;
        if (n <= 9) {
            list += pmu->getEESNStr() + QStringLiteral(", ");
        } else if (n == 10) {
            list.chop(2);
            list += QStringLiteral("...");
        }
    }
    if (list.endsWith(QStringLiteral(", ")))
        list.chop(2);
    return n;
}

QLabel* wrappedLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* boldLabel(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* label = wrappedLabel(name, text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    return label;
}

}  // namespace

EncryptionDialog::EncryptionDialog(RVModel* model, QWidget* parent) : QDialog(parent), m_model(model)
{
    buildForm();
    const bool on = m_model && m_model->m_encryptionEnabled;
    {
        const QSignalBlocker blocker(m_enable);
        m_enable->setChecked(on);
    }
    refresh();
    // Encryption can always be switched off; it is switched on only when every fixture can take it.
    if (m_model && !on) {
        QString list;
        if (countSnetFixtures(list) > 0 || countOldFwFixtures(list) > 0)
            m_enable->setEnabled(false);
    }
}

void EncryptionDialog::buildForm()
{
    setObjectName(QStringLiteral("EncryptionDialog"));
    setWindowTitle(tr("AES Encryption"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    m_enable = new QCheckBox(tr("Enable AES Encryption"), this);
    m_enable->setObjectName(QStringLiteral("enableEncryption_checkBox"));
    layout->addWidget(m_enable);
    layout->addSpacing(12);
    layout->addWidget(boldLabel(QStringLiteral("warnings_label"), tr("Warnings:"), this));
    layout->addWidget(wrappedLabel(
        QStringLiteral("warning1_label"),
        tr("Changing the AES Encryption state requires you to synchronize your entire installation."), this));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("stackedWidget"));
    auto* page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("page_1"));
    auto* p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(wrappedLabel(
        QStringLiteral("warning2_label"),
        tr("Older NBE fixtures may not support encryption. You will be notified if this is the case."), page1));
    p1->addWidget(wrappedLabel(QStringLiteral("warning3_label"),
                               tr("Fixtures with firmware prior to version 2.1.0 (KXE) or 2.1.9 (KXA/NBEe) will need "
                                  "to be updated to support encryption."),
                               page1));
    p1->addStretch(1);
    auto* page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("page_2"));
    auto* p2 = new QVBoxLayout(page2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addWidget(boldLabel(QStringLiteral("error_label"), tr("Errors:"), page2));
    m_error1 = wrappedLabel(QStringLiteral("error1_label"), QString(), page2);
    m_error2 = wrappedLabel(QStringLiteral("error2_label"), QString(), page2);
    p2->addWidget(m_error1);
    p2->addWidget(m_error2);
    p2->addStretch(1);
    m_pages->addWidget(page1);
    m_pages->addWidget(page2);
    layout->addWidget(m_pages, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    QMetaObject::connectSlotsByName(this);
}

bool EncryptionDialog::encryptionEnabled() const
{
    return m_enable->isChecked();
}

int EncryptionDialog::countSnetFixtures(QString& list)
{
    return countFixtures(m_model, list, [](const PMU& p) { return !p.isEmber(); });
}

int EncryptionDialog::countOldFwFixtures(QString& list)
{
    return countFixtures(m_model, list, [](const PMU& p) {
        if (p.m_EEprodCode == 0 || p.m_EEfwRevDate == 0)
            return false;
        // The thresholds of PMU::supportsEncryption; the build is not looked at.
        const quint64 needed = (p.supportsKXACalibration() || p.m_isGen2Ember) ? 0x020109 : 0x020100;
        return (p.m_EEfwRevDate >> 24) < needed;
    });
}

void EncryptionDialog::on_enableEncryption_checkBox_toggled(bool)
{
    refresh();
}

void EncryptionDialog::refresh()
{
    m_pages->setCurrentIndex(0);
    if (!m_model)
        return;
    QString list;
    const int snet = countSnetFixtures(list);
    if (snet > 0) {
        m_pages->setCurrentIndex(1);
        m_error1->setText(tr("%1 fixtures in this map do not support encryption:").arg(snet) + QLatin1Char('\n') + list);
        m_error1->show();
    } else {
        m_error1->hide();
    }
    const int old = countOldFwFixtures(list);
    if (old > 0) {
        m_pages->setCurrentIndex(1);
        m_error2->setText(tr("%1 fixtures in this map have a firmware version that does not support encryption:")
                              .arg(old)
                          + QLatin1Char('\n') + list);
        m_error2->show();
    } else {
        m_error2->hide();
    }
    adjustSize();
}
