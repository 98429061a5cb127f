#pragma once
// The slider dialog shared by the background scale and transparency
// dialogs: the slider previews live, Cancel puts the start value back.

#include <QDialog>

class QLabel;
class QSlider;
class QDialogButtonBox;

class BackgroundSliderDialog : public QDialog
{
    Q_OBJECT

public:
    void setInitialSliderValue(int value);
    QSlider* slider() const { return m_slider; }
    QLabel* label() const { return m_label; }

public slots:
    void accept() override;
    void reject() override;
    void slotSliderValueChanged(int value);

signals:
    void signalSliderValueChanged(int value);

protected:
    // The form: its object name, title, size, slider range and value, the
    // label rule (100 minus the value when inverted) and the geometry key.
    BackgroundSliderDialog(QWidget* parent, const QString& name, const QString& title, QSize size, int minimum,
                           int maximum, int value, bool invertedLabel, const QString& geometryKey);

    int initialValue = 0;

private:
    QSlider* m_slider = nullptr;
    QLabel* m_label = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_invertedLabel = false;
    QString m_geometryKey;
};
