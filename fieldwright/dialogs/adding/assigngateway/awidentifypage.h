#pragma once
// Identify page of the gateway assignment wizard: the discovered gateway's
// name (when its firmware reports one) and the network it is assigned to.

#include <QList>
#include <QString>
#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;
class RVModel;

class AWIdentifyPage : public QWizardPage
{
    Q_OBJECT

public:
    AWIdentifyPage(RVModel* model, QList<QString> nwids, QWidget* parent = nullptr);
    ~AWIdentifyPage() override;

    void initializePage() override;
    bool isComplete() const override;
    // True when the name is refused: a zone, fixture or SerialNet gateway bears it.
    bool isDuplicate(QString name);
    bool validatePage() override;

public slots:
    void on_newGWName_lineEdit_textEdited(const QString& text);
    void on_newGWNetwork_comboBox_activated(int index);

private:
    quint64 chosenFirmware() const;

    RVModel* m_model;
    QList<QString> m_nwids;
    QLabel* _newGWName_label = nullptr;
    QLineEdit* newGWName_lineEdit = nullptr;
    QLabel* _newGWNetwork_label = nullptr;
    QComboBox* newGWNetwork_comboBox = nullptr;
};
