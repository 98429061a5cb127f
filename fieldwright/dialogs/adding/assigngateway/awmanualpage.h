#pragma once
// Manual page of the gateway assignment wizard: a gateway record made from
// typed details (name, network, serial number, kind), with no contact with
// any gateway.

#include <QList>
#include <QString>
#include <QWizardPage>

class DialogHost;
class QComboBox;
class QLabel;
class QLineEdit;
class RVModel;

class AWManualPage : public QWizardPage
{
    Q_OBJECT

public:
    AWManualPage(RVModel* model, QList<QString> nwids, QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;
    // True when the name is refused: a zone, fixture or SerialNet gateway bears it.
    bool isDuplicate(QString name);
    bool validatePage() override;

    DialogHost* m_mainWindow = nullptr;

signals:
    void sigMapChanged();

public slots:
    void on_newGWName_lineEdit_textEdited(const QString& text);
    void on_newGWSerial_lineEdit_textEdited(const QString& text);
    void on_newGWNetwork_comboBox_activated(int index);
    void on_newGWType_comboBox_currentIndexChanged(int index);

private:
    RVModel* m_model;
    QList<QString> m_nwids;
    QLabel* _newGWName_label = nullptr;
    QLineEdit* newGWName_lineEdit = nullptr;
    QLabel* _newGWNetwork_label = nullptr;
    QComboBox* newGWNetwork_comboBox = nullptr;
    QLabel* _newGWSerial_label = nullptr;
    QLineEdit* newGWSerial_lineEdit = nullptr;
    QLabel* _newGWType_label = nullptr;
    QComboBox* newGWType_comboBox = nullptr;
};
