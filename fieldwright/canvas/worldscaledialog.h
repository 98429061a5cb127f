#pragma once
// Turns a line measured on the floor plan into the map's pixels per metre:
// the user gives its real length in metres or feet, for both axes or one.

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class RVModel;

class WorldScaleDialog : public QDialog
{
    Q_OBJECT

public:
    WorldScaleDialog(RVModel* model, double measuredLength, QWidget* parent = nullptr);
    ~WorldScaleDialog() override;

    // Stores the new scale; stays open on a bad value or a declined replacement.
    void accept() override;

    static constexpr double kMetersPerFoot = 0.3048;
    static constexpr double kFeetPerMeter = 3.2808399;

signals:
    void sigMapChanged();

public slots:
    virtual void on_meters_radioButton_toggled(bool checked);
    virtual void on_feet_radioButton_toggled(bool checked);

private:
    bool inFeet() const;
    void adjustForUnits();
    QString currentScaleText() const;

    struct Form;
    Form* ui;
    RVModel* model;
    double measured;
};
