#pragma once
// Switches the map's network encryption on or off, and refuses to switch it on
// while the map holds fixtures that cannot take part in an encrypted network:
// those whose radio cannot encrypt and those whose firmware is too old.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QStackedWidget;
class RVModel;

class EncryptionDialog : public QDialog
{
    Q_OBJECT

public:
    EncryptionDialog(RVModel* model, QWidget* parent = nullptr);

    // Whether the box is checked: the dialog's whole result.
    bool encryptionEnabled() const;

    // Fixtures whose radio cannot encrypt; list: the first nine serial numbers.
    int countSnetFixtures(QString& list);
    // Fixtures whose firmware is too old for encryption; list as above.
    int countOldFwFixtures(QString& list);

public slots:
    void on_enableEncryption_checkBox_toggled(bool checked);

private:
    void buildForm();
    void refresh();

    RVModel* m_model;
    QCheckBox* m_enable = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_error1 = nullptr;
    QLabel* m_error2 = nullptr;
};
