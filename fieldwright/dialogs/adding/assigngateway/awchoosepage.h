#pragma once
// First page of the gateway assignment wizard: manual entry or discovery.

#include <QWizardPage>

class QRadioButton;

class AWChoosePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit AWChoosePage(QWidget* parent = nullptr);

    int nextId() const override;

private:
    QRadioButton* manual_radioButton = nullptr;
    QRadioButton* device_radioButton = nullptr;
};
