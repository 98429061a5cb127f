#pragma once
// The release notes of the running version.

#include <QDialog>

class ReleaseNotesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReleaseNotesDialog(QWidget* parent = nullptr);
};
