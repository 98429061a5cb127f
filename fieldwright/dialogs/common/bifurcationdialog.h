#pragma once
// "Bifurcated Network": the user picks the segment of a split network to join.

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class BifurcationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BifurcationDialog(QWidget* parent = nullptr);
    ~BifurcationDialog() override;

    // Entries "<extended PAN id>,<short PAN id>" in hexadecimal; malformed ones are left out.
    void setNetworkList(const QStringList& entries);
    // The entry of the current row; empty when none is current.
    QString getNetworkStr() const;

    struct Form
    {
        QLabel* label = nullptr;
        QListWidget* listWidget = nullptr;
        QLabel* label_2 = nullptr;
        QPushButton* cancel_pushButton = nullptr;
        QPushButton* join_pushButton = nullptr;
    };
    Form* ui;

public slots:
    void on_join_pushButton_pressed();
    void on_cancel_pushButton_pressed();
};
