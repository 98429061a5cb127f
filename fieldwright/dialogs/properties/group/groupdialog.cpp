#include "groupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "group.h"
#include "kxdebug.h"
#include "prompts.h"
#include "rvmodel.h"

GroupDialog::GroupDialog(RVModel* model, const QList<Group*>& groups, bool isNew, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_groups(model, groups), m_isNew(isNew)
{
    buildForm();
    if (parent && parent->metaObject()->indexOfSlot("slotMapChanged()") >= 0)
        connect(this, SIGNAL(sigMapChanged()), parent, SLOT(slotMapChanged()));

    setWindowTitle(isNew ? tr("New Group") : groups.size() == 1 ? tr("Edit Group") : tr("Edit Groups"));
    fillParents();

    Group* first = groups.value(0);
    bool sameParent = true;
    for (Group* g : groups)
        sameParent = sameParent && g->m_parentId == first->m_parentId;
    {
        const QSignalBlocker block(ui->parent_comboBox);
        if (sameParent) {
            for (int i = 0; i < ui->parent_comboBox->count(); ++i) {
                bool ok = false;
                if (ui->parent_comboBox->itemData(i).toUInt(&ok) == first->m_parentId && ok) {
                    ui->parent_comboBox->setCurrentIndex(i);
                    break;
                }
            }
        } else {
            ui->parent_comboBox->setCurrentIndex(-1);
        }
    }
    updateGroupPath();
    if (sameParent && first->m_id == 0)
        ui->parent_comboBox->setEnabled(false);

    if (isNew) {
        ui->name_lineEdit->setText(tr("New Group"));
        ui->name_lineEdit->setFocus();
        ui->name_lineEdit->selectAll();
    } else if (m_groups.size() == 1) {
        ui->name_lineEdit->setText(first->m_name);
    } else {
        ui->name_lineEdit->setReadOnly(true);
        ui->name_lineEdit->setText(tr("(Editing Multiple Groups)"));
    }
}

GroupDialog::~GroupDialog()
{
    delete ui;
}

void GroupDialog::buildForm()
{
    setObjectName(QStringLiteral("GroupDialog"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    ui->name_lineEdit = new QLineEdit(this);
    ui->name_lineEdit->setObjectName(QStringLiteral("name_lineEdit"));
    ui->name_lineEdit->setMinimumWidth(240);
    form->addRow(tr("Name:"), ui->name_lineEdit);
    ui->parent_comboBox = new QComboBox(this);
    ui->parent_comboBox->setObjectName(QStringLiteral("parent_comboBox"));
    form->addRow(tr("Parent:"), ui->parent_comboBox);
    ui->path_label = new QLabel(this);
    ui->path_label->setObjectName(QStringLiteral("path_label"));
    QFont italic = ui->path_label->font();
    italic.setItalic(true);
    ui->path_label->setFont(italic);
    form->addRow(tr("Full Path:"), ui->path_label);
    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    QMetaObject::connectSlotsByName(this);
}

void GroupDialog::fillParents()
{
    QComboBox* combo = ui->parent_comboBox;
    const QSignalBlocker block(combo);
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    const QList<Group*> edited = m_groups.present();
    for (Group* g : std::as_const(m_model->m_groups)) {
        if (edited.contains(g))
            continue;
        int at = 0;
        if (g->m_id != 0) {
            at = 1;
            // Position 0 is the root group's place; the others go in by name.
            while (at < combo->count() && combo->itemText(at) < g->m_name)
                ++at;
            at = std::min(at, combo->count());
        }
        combo->insertItem(at, g->m_name, uint(g->m_id));
        // A group below an edited one is shown but cannot be chosen: the tree stays a tree.
        if (items && groupIsChildOfAnyGroup(g, edited))
            if (QStandardItem* item = items->item(at))
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    for (Group* g : edited)
        m_startParents.insert(g->m_id, g->m_parentId);
}

bool GroupDialog::groupIsChildOfAnyGroup(Group* group, const QList<Group*>& groups)
{
    QSet<quint16> ids;
    for (Group* g : groups)
        ids.insert(g->m_id);
    // The model keeps the tree whole; a missing or looping parent ends the walk.
    QSet<quint16> seen;
    quint16 id = group->m_parentId;
    for (;;) {
        if (ids.contains(id))
            return true;
        if (id == 0 || seen.contains(id))
            return false;
        seen.insert(id);
        Group* parent = m_model->getGroupByID(id);
        if (!parent)
            return false;
        id = parent->m_parentId;
    }
}

void GroupDialog::updateGroupPath()
{
    QString path;
    Group* g = m_groups.present().value(0);
    QSet<quint16> seen;
    while (g && g->m_id != 0 && !seen.contains(g->m_id)) {
        seen.insert(g->m_id);
        g = m_model->getGroupByID(g->m_parentId);
        if (g)
            path.prepend(g->m_name + QStringLiteral(" / "));
    }
    ui->path_label->setText(path);
}

void GroupDialog::setParent(Group* group, quint16 parentId)
{
    static const char* const fn = "void GroupDialog::setParent(Group*, quint16)";
    if (group->setParentID(m_model, parentId))
        return;
    KXDebug(1, fn) << "Group setParentID failed" << group->m_id << parentId;
    Prompts::warning(this, tr("Group setParentID failed"),
                     tr("Group setParentID failed. This should never happen. Contact support."));
}

void GroupDialog::applyParent(quint16 parentId)
{
    // One at a time: a refusal's box runs events.
    for (const HeldRecordById<Group>& held : m_groups.held())
        if (Group* g = held.get())
            setParent(g, parentId);
}

void GroupDialog::on_parent_comboBox_currentIndexChanged(int index)
{
    // No entry (the blank of mixed parents) names no parent.
    if (index < 0)
        return;
    applyParent(quint16(ui->parent_comboBox->itemData(index).toUInt() & 0xFFFF));
    updateGroupPath();
}

void GroupDialog::on_buttonBox_accepted()
{
    const QString name = ui->name_lineEdit->text().remove(QLatin1Char(','));
    if (m_groups.goneCount() > 0) {
        tellHeldRecordGone(this, heldRecordsGoneText(tr("group"), tr("groups"), m_groups.goneCount()));
        if (m_groups.present().isEmpty()) {
            QDialog::reject();
            return;
        }
    }
    // Looked up after the box, which runs events.
    Group* first = m_groups.present().value(0);
    if (!first) {
        QDialog::reject();
        return;
    }
    bool changed = false;
    if (m_groups.size() == 1 && !name.isEmpty() && name != first->m_name) {
        Group* other = m_model->getGroupByName(name);
        if (other && other != first) {
            Prompts::warning(this, tr("Duplicate Name"),
                             tr("A group with this name already exists. Group names must be unique (in Fieldwright)."));
            return;
        }
        first->m_name = name;
        changed = true;
    }
    const int index = ui->parent_comboBox->currentIndex();
    if (first->m_id != 0 && index >= 0) {
        applyParent(quint16(ui->parent_comboBox->itemData(index).toUInt() & 0xFFFF));
        changed = true;
    }
    if (changed)
        emit sigMapChanged();
    accept();
}

void GroupDialog::on_buttonBox_rejected()
{
    reject();
}

void GroupDialog::reject()
{
    for (const HeldRecordById<Group>& held : m_groups.held())
        if (Group* g = held.get(); g && m_startParents.contains(g->m_id))
            setParent(g, m_startParents.value(g->m_id));
    QDialog::reject();
}
