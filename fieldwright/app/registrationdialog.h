#pragma once
// The map editor's identity: name, e-mail and phone.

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

private:
    QLineEdit* m_name;
    QLineEdit* m_email;
    QLineEdit* m_phone;
};
