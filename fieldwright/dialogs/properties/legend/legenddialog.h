#pragma once
// The map legend: what each badge on the canvas's device items means. The
// window that owns it shows and hides it; it has no behaviour of its own.

#include <QDialog>

class LegendDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LegendDialog(QWidget* parent = nullptr);
    ~LegendDialog() override;
};
