#pragma once
// "WQL Repair Dialog": re-commissions a WQL fixture engine over the air with a
// corrected serial number, its product code, minimum dimming value, a fixed
// build time and hardware revision, and the DALI minimum level and curve of
// its model; the fixture's record in the map takes the new values.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class AdapterJoin;
class FixtureCharacterization;
class PMU;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class RVModel;

class SerializeWQLDialog : public QDialog
{
    Q_OBJECT

public:
    SerializeWQLDialog(PMU* pmu, RVModel* model, QWidget* parent = nullptr);
    ~SerializeWQLDialog() override;

    // Midnight at the start of 1 July 2016, local time, as seconds since the epoch.
    static quint32 buildTime();
    // The characterization of the model's group and the group's register 0x002D value: 0; 1 for
    // a model outside the three groups; 2 when the characterization cannot be built (texts: the
    // four texts it was built from).
    static int getFCAndMinDimForProdCode(quint32 modelCode, FixtureCharacterization& fc, quint16& minDimRegister,
                                         QStringList& texts);

    void printToLog(const QString& text);
    void printToLogRed(const QString& text);

signals:
    void sigMapChanged();

public slots:
    void on_netGroup_comboBox_currentIndexChanged(int index);
    void on_oldSn_lineEdit_textChanged(const QString& text);
    void on_newSn_lineEdit_textChanged(const QString& text);
    void on_prodCode_comboBox_currentIndexChanged(int index);
    void on_rev_comboBox_currentIndexChanged(int index);
    void on_reprogramFixture_pushButton_pressed();
    void on_done_pushButton_pressed();

private:
    void buildForm();
    void updateButtonsStatus();
    bool findProdCodeAndRev(const QString& name, const QString& rev);
    void stop();

    RVModel* m_model;
    AdapterJoin* m_join = nullptr;
    QComboBox* m_groups = nullptr;
    QComboBox* m_freqs = nullptr;
    QLineEdit* m_oldSn = nullptr;
    QLineEdit* m_newSn = nullptr;
    QComboBox* m_prodCode = nullptr;
    QComboBox* m_rev = nullptr;
    QPushButton* m_reprogram = nullptr;
    QTextEdit* m_log = nullptr;
    QPushButton* m_done = nullptr;
};
