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

public slots:
    void on_tabletopDemo_pushButton_pressed();
    void on_fieldwright_pushButton_pressed();

protected:
    // C chooses commissioning and T the demonstration (the key, not the character).
    bool eventFilter(QObject* watched, QEvent* event) override;
};
