#pragma once
// "USB Wireless Adapter": asks the user to plug the adapter in while the
// shared adapter's poll finds none.

#include <QDialog>

class QDialogButtonBox;
class QLabel;

class EmberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EmberDialog(QWidget* parent = nullptr);
    ~EmberDialog() override;

    struct Form
    {
        QLabel* label = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;
};
