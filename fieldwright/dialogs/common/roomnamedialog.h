#pragma once
// "Enter a name": asks for one new room or group name into the caller's text;
// checking it against existing names is the caller's work.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;

class RoomNameDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int s_maxNameLength = 31;

    // name: written while the user types; valid after an accepted run.
    RoomNameDialog(QString& name, QWidget* parent = nullptr);
    ~RoomNameDialog() override;

    struct Form
    {
        QLineEdit* roomName_lineEdit = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void on_roomName_lineEdit_textEdited(const QString& text);

private:
    QString& m_name;
};
