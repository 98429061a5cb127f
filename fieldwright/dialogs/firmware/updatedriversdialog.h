#pragma once
// The question of the USB wireless adapter's driver: out of date or missing,
// get it now? It also offers to stop asking for the current version. Yes
// accepts, No (the default) rejects.

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;

class UpdateDriversDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateDriversDialog(QWidget* parent = nullptr);
    ~UpdateDriversDialog() override;

    // 1: the driver is out of date; 2: it is missing; any other: neither text.
    void setMode(int mode);
    bool dontShowAgainCheckboxState() const;

private:
    QLabel* m_outOfDate = nullptr;
    QLabel* m_missing = nullptr;
    QCheckBox* m_dontShowAgain = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
