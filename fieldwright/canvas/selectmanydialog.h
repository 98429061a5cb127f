#pragma once
// A typed, pasted or scanned list of fixture serial numbers, checked against
// the map before the main window selects the fixtures.

#include <QDialog>
#include <QStringList>

class PMU;
class RVModel;

class SelectManyDialog : public QDialog
{
    Q_OBJECT

public:
    SelectManyDialog(RVModel* model, QWidget* parent = nullptr);
    ~SelectManyDialog() override;

    QString getText() const;
    bool gatherVerticallyIsChecked() const;
    bool gatherHorizontallyIsChecked() const;
    bool deselectFixturesIsChecked() const;

    void accept() override;
    // Warns about missing and invalid entries; false when the user cancels.
    bool verifySelection();

    // The list split at newlines and commas, each part trimmed.
    static QStringList splitEntries(const QString& text);
    // A label or barcode text cut to its serial number; other text as it is.
    static QString serialOfEntry(const QString& entry);
    static bool isSerialNumber(const QString& entry);
    // The fixtures that an accepted list names: each serial entry (label
    // texts cut to their serial) picks every fixture whose serial contains it.
    static QList<PMU*> fixturesMatching(RVModel* model, const QString& text);

public slots:
    void on_clear_pushButton_pressed();
    void on_gatherHorizontally_checkBox_stateChanged(int state);
    void on_gatherVertically_checkBox_stateChanged(int state);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct Form;
    Form* ui;
    RVModel* model;
};
