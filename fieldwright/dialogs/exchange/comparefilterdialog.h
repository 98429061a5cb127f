#pragma once
// The map comparison's filter: which fixture differences to ignore.

#include <QDialog>

class QCheckBox;

class CompareFilterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CompareFilterDialog(QWidget* parent = nullptr);

    void setIgnoreName(bool on);
    void setIgnoreGroup(bool on);
    void setIgnoreProdCode(bool on);
    void setIgnoreFirmwareVers(bool on);
    bool ignoreName() const;
    bool ignoreGroup() const;
    bool ignoreProdCode() const;
    bool ignoreFirmwareVers() const;

private:
    QCheckBox* m_name = nullptr;
    QCheckBox* m_group = nullptr;
    QCheckBox* m_prodCode = nullptr;
    QCheckBox* m_firmwareVers = nullptr;
};
