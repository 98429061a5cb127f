#pragma once
// Names a group of the map's group tree and moves one or several groups under
// another parent, showing the path down to the first of them. A parent chosen
// takes effect at once; every way of closing other than OK puts the starting
// parents back.

#include <QDialog>
#include <QHash>
#include <QList>

#include "heldrecord.h"

class Group;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class RVModel;

class GroupDialog : public QDialog
{
    Q_OBJECT

public:
    // parent: its slotMapChanged() gets sigMapChanged, when it has one.
    GroupDialog(RVModel* model, const QList<Group*>& groups, bool isNew, QWidget* parent = nullptr);
    ~GroupDialog() override;

    // Whether one of groups is an ancestor of group (the root group is one of every other).
    bool groupIsChildOfAnyGroup(Group* group, const QList<Group*>& groups);
    void updateGroupPath();

    struct Form
    {
        QLineEdit* name_lineEdit = nullptr;
        QComboBox* parent_comboBox = nullptr;
        QLabel* path_label = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

signals:
    void sigMapChanged();

public slots:
    void on_parent_comboBox_currentIndexChanged(int index);
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();
    // Escape and the window's close button too: the starting parents come back.
    void reject() override;

private:
    void buildForm();
    void fillParents();
    // Gives every edited group this parent; a refusal is shown and logged.
    void applyParent(quint16 parentId);
    void setParent(Group* group, quint16 parentId);

    RVModel* m_model;
    // Looked up at each use: the map may free a group while the dialog is open.
    HeldRecordsById<Group> m_groups;
    bool m_isNew;
    QHash<quint32, quint16> m_startParents;  // by group id
};
