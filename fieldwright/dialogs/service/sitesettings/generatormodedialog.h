#pragma once
// Sets the map's generator-mode light level (percent) and duration (minutes),
// checked only when accepted.

#include <QDialog>

class QLineEdit;
class RVModel;

class GeneratorModeDialog : public QDialog
{
    Q_OBJECT

public:
    GeneratorModeDialog(RVModel* model, QWidget* parent = nullptr);

    // The field read as a decimal integer; -1 when it is not one or does not fit 32 bits.
    int generatorLevel() const;
    int generatorTime() const;

public slots:
    void accept() override;

private:
    RVModel* m_model;
    QLineEdit* m_level = nullptr;
    QLineEdit* m_duration = nullptr;
};
