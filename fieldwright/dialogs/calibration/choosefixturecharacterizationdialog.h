#pragma once
// "Choose Characterization": which fixture characterization applies to an
// adapter whose DALI children drive 0-10 V fixtures. The caller fills the
// choices, runs it and reads the choice back, accepted or not.

#include <QDialog>
#include <QList>

class FixtureCharacterization;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;

class ChooseFixtureCharacterizationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChooseFixtureCharacterizationDialog(QWidget* parent = nullptr);
    // Keeps the name shown in the setting fixtureCharacterization.
    ~ChooseFixtureCharacterizationDialog() override;

    void setFixtureNameAndSerialNumber(const QString& text);
    // Fills the list (which stays the caller's) and preselects the default for prodCode.
    void setFixtureCharacterizationChoices(const QList<FixtureCharacterization*>& choices);
    // Position of the chosen characterization in the list given; -1 for an empty list.
    int getFixtureCharacterizationChoice() const;
    bool getApplyToAll() const;

    // The default's name for a product code.
    static QString defaultNameFor(quint32 prodCode);

    struct Form
    {
        QLabel* fixtureDetails_label = nullptr;
        QLabel* label_3 = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* label_4 = nullptr;
        QLabel* label_5 = nullptr;
        QLabel* label = nullptr;
        QComboBox* fixtureCharacterization_comboBox = nullptr;
        QCheckBox* applyToAll_checkBox = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

    quint32 prodCode = 0;
};
