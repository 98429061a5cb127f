#pragma once
// Start-up choice between the tabletop demonstration and commissioning.

#include <QDialog>

class SelectDemoModeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SelectDemoModeDialog(QWidget* parent = nullptr);

    // 0 no choice, 1 tabletop demonstration, 2 commissioning.
    int m_choice = 0;
};
