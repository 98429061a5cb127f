#pragma once
// Which CSV import template to save, and in which file format.

#include <QDialog>

class QRadioButton;

class TemplateTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TemplateTypeDialog(QWidget* parent = nullptr);

    // 0 fixtures, 1 geometric, 2 zones (0 when none is checked).
    int getTemplateType() const;
    // 0 CSV, 1 XLSX (0 when neither is checked).
    int getTemplateFormat() const;

    QRadioButton* pmuImport_radioButton;
    QRadioButton* geometricImport_radioButton;
    QRadioButton* zoneImport_radioButton;
    QRadioButton* xlsxFormat_radioButton;
    QRadioButton* csvFormat_radioButton;
};
