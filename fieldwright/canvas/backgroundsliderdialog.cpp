/*
 * Builds the dialog in code and sends each slider move two ways: out through
 * signalSliderValueChanged for the preview, and to the percent label. Both ways of closing store
 * the window geometry under the key given by the subclass before QDialog ends the dialog.
 */
#include "backgroundsliderdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

BackgroundSliderDialog::BackgroundSliderDialog(QWidget* parent, const QString& name, const QString& title, QSize size,
                                               int minimum, int maximum, int value, bool invertedLabel,
                                               const QString& geometryKey)
    : QDialog(parent), m_invertedLabel(invertedLabel), m_geometryKey(geometryKey)
{
    setObjectName(name);
    setWindowTitle(title);
    resize(size);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto* horizontal = new QHBoxLayout();
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setRange(minimum, maximum);
    m_slider->setValue(value);
    m_slider->setTickPosition(QSlider::NoTicks);
    // Affects keys and wheel, not the drawn direction: Page Up now lowers the value.
    m_slider->setInvertedControls(true);
    m_label = new QLabel(QStringLiteral("TextLabel"), this);
    m_label->setObjectName(QStringLiteral("label"));
    horizontal->addWidget(m_slider);
    horizontal->addWidget(m_label);
    vertical->addLayout(horizontal);
    vertical->addStretch();
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &BackgroundSliderDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BackgroundSliderDialog::reject);
    connect(m_slider, &QSlider::valueChanged, this, &BackgroundSliderDialog::signalSliderValueChanged);
    connect(m_slider, &QSlider::valueChanged, this, &BackgroundSliderDialog::slotSliderValueChanged);
    // setValue ran before the connections were made, so the label still holds its placeholder text
    // until this call.
    slotSliderValueChanged(value);
}

// Call this before showing the dialog: reject emits initialValue, which is 0 until set here.
void BackgroundSliderDialog::setInitialSliderValue(int value)
{
    initialValue = value;
    // Blocking keeps the start value from going out as a preview. It silences the label's slot
    // too, hence the direct call below. The former blocking state is restored, not just cleared.
    const bool was = m_slider->blockSignals(true);
    m_slider->setValue(value);
    m_slider->blockSignals(was);
    slotSliderValueChanged(value);
}

void BackgroundSliderDialog::slotSliderValueChanged(int value)
{
    // With the inverted label 25 shows as "75%"; without it 250 shows as "250%".
    m_label->setText(QStringLiteral("%1%").arg(m_invertedLabel ? 100 - value : value));
}

void BackgroundSliderDialog::accept()
{
    QSettings().setValue(m_geometryKey, saveGeometry());
    QDialog::accept();
}

void BackgroundSliderDialog::reject()
{
    QSettings().setValue(m_geometryKey, saveGeometry());
    // Emitted directly, not by moving the slider, so listeners hear it even if the slider already
    // stands at that value.
    emit signalSliderValueChanged(initialValue);
    QDialog::reject();
}
