#pragma once
// "Scan for Active Networks": an active scan of all channels with the shared
// USB wireless adapter, printed one network a line, sorted by identifier (the
// factory default network first) or by signal strength. Joins nothing. The scan runs
// on a worker; the window answers meanwhile, and the dialog's close ends it.

#include <QDialog>
#include <QList>
#include <QPointer>

#include "networkfoundresult.h"

class PressWork;
class QCheckBox;
class KXResult;
class QPlainTextEdit;
class QPushButton;

class ScanActiveNetworksDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ScanActiveNetworksDialog(QWidget* parent = nullptr);
    ~ScanActiveNetworksDialog() override;

    // Sorts in place: by network text with the factory default network first,
    // or (byRssi) strongest signal first; stable.
    static void sortNetworks(QList<networkFoundResultWithRssi>& list, bool byRssi);

public slots:
    void on_scan_pushButton_pressed();
    void slotStartScan();
    void sortAndDisplayList();
    void on_sortByRssi_checkBox_toggled(bool checked);
    void on_done_pushButton_pressed();

private:
    void appendLine(const QString& text, Qt::GlobalColor color);
    // The scan's end, on the window's thread.
    void scanEnded(const QList<networkFoundResultWithRssi>& found, KXResult result, bool silent);

    QList<networkFoundResultWithRssi> m_results;
    QPointer<PressWork> m_scanWork;  // the scan while it runs
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_sortByRssi = nullptr;
    QPushButton* m_scan = nullptr;
    QPushButton* m_done = nullptr;
};
