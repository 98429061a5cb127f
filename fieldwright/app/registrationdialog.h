#pragma once
// The map editor's identity: name, e-mail and phone, written into every saved map.

#include <QDialog>

class MapEditor;
class QLineEdit;

class RegistrationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RegistrationDialog(QWidget* parent = nullptr);

    void setInfo(const MapEditor& editor);
    void getInfo(MapEditor& editor) const;

public slots:
    void on_register_pushButton_pressed();
    void on_later_pushButton_pressed();

private:
    QLineEdit* m_name;
    QLineEdit* m_email;
    QLineEdit* m_phone;
};
