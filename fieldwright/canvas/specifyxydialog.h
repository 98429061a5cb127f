#pragma once
// Exact scene coordinates for the one selected item.

#include <QDialog>

class QLineEdit;

class SpecifyXYDialog : public QDialog
{
    Q_OBJECT

public:
    // The value of a coordinate that did not read.
    static constexpr double kInvalid = -999;

    SpecifyXYDialog(QWidget* parent, double x, double y);
    ~SpecifyXYDialog() override;

    // Both -999 when x does not read; y -999 when only y does not.
    void getXY(double& x, double& y) const;

private:
    struct Form;
    Form* ui;
};
