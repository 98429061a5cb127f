#pragma once
// "Power Usage": the watts a fixture type draws off, at minimum and at
// maximum brightness, asked for when its drivers cannot measure themselves.

#include <QDialog>
#include <QList>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class EnterPowerNumbersDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EnterPowerNumbersDialog(QWidget* parent = nullptr);
    ~EnterPowerNumbersDialog() override;

    // [W at 0 %, W at 1 %, W at 100 %] in the system locale's number format;
    // empty unless all three read.
    void getPowerNumbers(QList<float>& numbers) const;
    bool getApplyToAll() const;
    // Judges the field just edited: the buttons need a number, a zero shows the error.
    void evaluateStrValue(const QString& text);

    struct Form
    {
        QLabel* label = nullptr;
        QLabel* label_2 = nullptr;
        QLineEdit* powerAt0_lineEdit = nullptr;
        QLabel* label_5 = nullptr;
        QLabel* label_3 = nullptr;
        QLineEdit* powerAt1_lineEdit = nullptr;
        QLabel* label_6 = nullptr;
        QLabel* label_4 = nullptr;
        QLineEdit* powerAt100_lineEdit = nullptr;
        QLabel* label_7 = nullptr;
        QLabel* error_label = nullptr;
        QCheckBox* applyToAll_checkBox = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form ui;

public slots:
    void on_powerAt0_lineEdit_textEdited(const QString& text);
    void on_powerAt1_lineEdit_textEdited(const QString& text);
    void on_powerAt100_lineEdit_textEdited(const QString& text);
};
