#include "networkchooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "rvnetwork.h"

namespace {

const QString kFdn = QStringLiteral("FDN");

QToolButton* stepButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setFixedSize(25, 20);
    return b;
}

}  // namespace

NetworkChooser::Widgets NetworkChooser::buildForm(QWidget* parent, const Options& options)
{
    Widgets w;
    auto* row = new QHBoxLayout;
    if (options.defaultCheckBox) {
        w.netDefault_checkBox = new QCheckBox(tr("Default Network"), parent);
        w.netDefault_checkBox->setObjectName(QStringLiteral("netDefault_checkBox"));
        row->addWidget(w.netDefault_checkBox);
        w.snEntry_other_label = new QLabel(tr("Other:"), parent);
        w.snEntry_other_label->setObjectName(QStringLiteral("snEntry_other_label"));
        row->addWidget(w.snEntry_other_label);
    }
    w.netGroup_comboBox = new QComboBox(parent);
    w.netGroup_comboBox->setObjectName(QStringLiteral("netGroup_comboBox"));
    w.netGroup_comboBox->setMaximumWidth(options.fdnGroup ? 65 : 47);
    w.netFreq_comboBox = new QComboBox(parent);
    w.netFreq_comboBox->setObjectName(QStringLiteral("netFreq_comboBox"));
    w.netFreq_comboBox->setMaximumWidth(options.freqMaxWidth);
    row->addWidget(w.netGroup_comboBox);
    row->addWidget(w.netFreq_comboBox);
    if (options.stepButtons) {
        w.networkUp_toolButton = stepButton(parent, "networkUp_toolButton", QStringLiteral("+"));
        w.networkDown_toolButton = stepButton(parent, "networkDown_toolButton", QStringLiteral("-"));
        row->addWidget(w.networkUp_toolButton);
        row->addWidget(w.networkDown_toolButton);
    }
    row->addStretch();
    w.row = row;

    w.status_label = new QLabel(parent);
    w.status_label->setObjectName(QStringLiteral("status_label"));
    w.status_label->setAlignment(Qt::AlignCenter);
    QFont f = parent->font();
    f.setPointSizeF(std::max(1.0, f.pointSizeF() - 2));
    w.status_label->setFont(f);
    return w;
}

NetworkChooser::NetworkChooser(const Widgets& widgets, const Options& options, QObject* parent)
    : QObject(parent), m_w(widgets), m_options(options)
{
    if (m_w.netDefault_checkBox)
        connect(m_w.netDefault_checkBox, &QCheckBox::stateChanged, this,
                &NetworkChooser::on_netDefault_checkBox_stateChanged);
    if (m_w.networkUp_toolButton)
        connect(m_w.networkUp_toolButton, &QToolButton::pressed, this, &NetworkChooser::stepUp);
    if (m_w.networkDown_toolButton)
        connect(m_w.networkDown_toolButton, &QToolButton::pressed, this, &NetworkChooser::stepDown);
    if (m_options.fdnGroup)
        connect(m_w.netGroup_comboBox, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    updateEnabled();
}

void NetworkChooser::createNetworkCombos(bool encrypted)
{
    m_w.netGroup_comboBox->clear();
    if (m_options.fdnGroup)
        m_w.netGroup_comboBox->addItem(kFdn, 0);
    for (int g = 1; g <= 8; ++g)
        m_w.netGroup_comboBox->addItem(QString(QChar(u'A' + g - 1)), g);
    m_w.netFreq_comboBox->clear();
    for (int f = 1; f <= 16; ++f)
        m_w.netFreq_comboBox->addItem(
            QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')) + (encrypted ? QStringLiteral("E") : QString()), f);
    if (m_options.fdnGroup)
        m_w.netGroup_comboBox->setCurrentIndex(firstGroupEntry());
    updateEnabled();
}

void NetworkChooser::setupNetworkCombos(const QString& nwid)
{
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    if (RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq, &encrypted)) {
        const bool fdn = group == 0 && freq == 7;
        if (m_w.netDefault_checkBox)
            m_w.netDefault_checkBox->setChecked(fdn);
        if (fdn && m_options.fdnGroup) {
            m_w.netGroup_comboBox->setCurrentIndex(0);
        } else if (!fdn) {
            // Group Z is not offered: no group entry then.
            m_w.netGroup_comboBox->setCurrentIndex(group >= 1 && group <= 8 ? int(group) - 1 + firstGroupEntry() : -1);
            m_w.netFreq_comboBox->setCurrentIndex(int(freq) - 1);
        }
    }
    updateEnabled();
}

bool NetworkChooser::isDefaultChecked() const
{
    if (m_w.netDefault_checkBox)
        return m_w.netDefault_checkBox->isChecked();
    return m_options.fdnGroup && m_w.netGroup_comboBox->currentIndex() == 0;
}

QString NetworkChooser::targetNwid() const
{
    if (isDefaultChecked())
        return RVNetwork::s_FactoryDefaultNwidStr;
    return m_w.netGroup_comboBox->currentText() + m_w.netFreq_comboBox->currentText();
}

void NetworkChooser::on_netDefault_checkBox_stateChanged(int)
{
    updateEnabled();
}

void NetworkChooser::updateEnabled()
{
    const bool other = !m_w.netDefault_checkBox || !m_w.netDefault_checkBox->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_w.snEntry_other_label), static_cast<QWidget*>(m_w.netGroup_comboBox),
                       static_cast<QWidget*>(m_w.netFreq_comboBox), static_cast<QWidget*>(m_w.networkUp_toolButton),
                       static_cast<QWidget*>(m_w.networkDown_toolButton)})
        if (w)
            w->setEnabled(other);
    if (m_options.fdnGroup && other)
        m_w.netFreq_comboBox->setEnabled(m_w.netGroup_comboBox->currentIndex() != 0);
}

void NetworkChooser::stepUp()
{
    step(1);
}

void NetworkChooser::stepDown()
{
    step(-1);
}

void NetworkChooser::step(int by)
{
    QComboBox* groups = m_w.netGroup_comboBox;
    QComboBox* freqs = m_w.netFreq_comboBox;
    const int first = firstGroupEntry();
    const int groupCount = groups->count() - first;
    const int freqCount = freqs->count();
    if (groupCount <= 0 || freqCount <= 0)
        return;
    // One position over all group letters and frequencies, wrapping at both ends.
    const int g = std::clamp(groups->currentIndex() - first, 0, groupCount - 1);
    const int f = std::clamp(freqs->currentIndex(), 0, freqCount - 1);
    const int total = groupCount * freqCount;
    const int pos = ((g * freqCount + f + by) % total + total) % total;
    groups->setCurrentIndex(first + pos / freqCount);
    freqs->setCurrentIndex(pos % freqCount);
}

bool NetworkChooser::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_U) {
        stepUp();
        return true;
    }
    if (event->key() == Qt::Key_D) {
        stepDown();
        return true;
    }
    return false;
}
