// The group dialog over a small group tree: the parent list without cycles,
// the live parent change and its undoing on every way out but OK, the path,
// and the name rules.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "dialogdriver.h"
#include "group.h"
#include "groupdialog.h"
#include "logcapture.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "testhome.h"

// A window with the slot the dialog reports map changes to.
class MapWindow : public QWidget
{
    Q_OBJECT

public slots:
    void slotMapChanged() { ++changes; }

public:
    int changes = 0;
};

namespace {

class GroupDialogTest : public ::testing::Test
{
protected:
    // Root Group; B and annex under it; C under B; Zone under annex; A under C.
    void SetUp() override
    {
        model.createRootGroup();
        b = group(QStringLiteral("B"), 0);
        annex = group(QStringLiteral("annex"), 0);
        c = group(QStringLiteral("C"), b->m_id);
        zone = group(QStringLiteral("Zone"), annex->m_id);
        a = group(QStringLiteral("A"), c->m_id);
    }
    void TearDown() override
    {
        model.purge();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Group* group(const QString& name, quint16 parent)
    {
        EXPECT_TRUE(model.createGroup(1, name));
        Group* g = model.getGroupByName(name);
        g->m_parentId = parent;
        return g;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }
    static bool choosable(QComboBox* box, const QString& text)
    {
        const auto* items = qobject_cast<QStandardItemModel*>(box->model());
        const QStandardItem* item = items ? items->item(box->findText(text)) : nullptr;
        return item && (item->flags() & Qt::ItemIsEnabled) && (item->flags() & Qt::ItemIsSelectable);
    }
    static bool pressOk(GroupDialog& d)
    {
        d.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        return d.result() == QDialog::Accepted;
    }
    // The parent id of the named group in the map saved now, as the file holds it.
    QString savedParent(const QString& name)
    {
        const QString path = QString::fromStdString((fwtest::freshDir("group") / "groups.map").string());
        if (model.save(path) != RVSaveStatus::Success)
            return QStringLiteral("(not saved)");
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--xpath"), QStringLiteral("string(//Group[@name='%1']/@parent_id)").arg(name), path});
        if (!lint.waitForFinished(10000))
            return QStringLiteral("(xmllint)");
        return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
    }

    ScriptedPrompts prompts;
    RVModel model;
    Group* a = nullptr;
    Group* b = nullptr;
    Group* c = nullptr;
    Group* annex = nullptr;
    Group* zone = nullptr;
};

// Editing B: B is not offered; its descendants C and A are shown but cannot be
// chosen, not even by the keyboard; the others follow the root in code-unit order.
TEST_F(GroupDialogTest, ParentListKeepsTheTreeFreeOfCycles)
{
    GroupDialog d(&model, {b}, false);
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Group"));
    QComboBox* parents = d.ui->parent_comboBox;
    EXPECT_EQ(items(parents), (QStringList {QStringLiteral("Root Group"), QStringLiteral("A"), QStringLiteral("C"),
                                            QStringLiteral("Zone"), QStringLiteral("annex")}));
    EXPECT_EQ(parents->currentText(), QStringLiteral("Root Group"));
    EXPECT_EQ(parents->itemData(4).toUInt(), annex->m_id);
    EXPECT_FALSE(choosable(parents, QStringLiteral("C")));
    EXPECT_FALSE(choosable(parents, QStringLiteral("A")));
    EXPECT_TRUE(choosable(parents, QStringLiteral("Zone")));
    EXPECT_TRUE(choosable(parents, QStringLiteral("Root Group")));
    d.show();
    parents->setFocus();
    QTest::keyClick(parents, Qt::Key_Down);
    EXPECT_EQ(parents->currentText(), QStringLiteral("Zone"));
    EXPECT_EQ(b->m_parentId, zone->m_id);
    EXPECT_TRUE(d.groupIsChildOfAnyGroup(a, {b}));
    EXPECT_FALSE(d.groupIsChildOfAnyGroup(zone, {b}));
    EXPECT_TRUE(d.groupIsChildOfAnyGroup(zone, {model.getGroupByID(0)}));
    EXPECT_FALSE(drive.screenshot(QStringLiteral("groupdialog")).isEmpty());
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(b->m_parentId, zone->m_id);
    EXPECT_EQ(c->m_parentId, b->m_id);
}

// The path runs from the root down to the edited group's parent and follows a new parent at once.
TEST_F(GroupDialogTest, PathShowsTheAncestors)
{
    GroupDialog d(&model, {a}, false);
    EXPECT_EQ(d.ui->path_label->text(), QStringLiteral("Root Group / B / C / "));
    EXPECT_TRUE(d.ui->path_label->font().italic());
    fwtest::DialogDriver(&d).choose(QStringLiteral("parent_comboBox"), QStringLiteral("Zone"));
    EXPECT_EQ(d.ui->path_label->text(), QStringLiteral("Root Group / annex / Zone / "));
    EXPECT_EQ(a->m_parentId, zone->m_id);

    GroupDialog root(&model, {model.getGroupByID(0)}, false);
    EXPECT_TRUE(root.ui->path_label->text().isEmpty());
    EXPECT_FALSE(root.ui->parent_comboBox->isEnabled());
}

// A parent chosen takes effect at once; Cancel, Escape and the close button
// all put the starting parents back, as the saved map shows.
TEST_F(GroupDialogTest, EveryWayOutButOkRestoresTheParents)
{
    const QString start = savedParent(QStringLiteral("A"));
    ASSERT_EQ(start, QStringLiteral("%1").arg(c->m_id, 4, 16, QLatin1Char('0')));
    const char* ways[] = {"Cancel", "Escape", "close"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        MapWindow window;
        GroupDialog d(&model, {a, zone}, false, &window);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Groups"));
        d.show();
        // Mixed parents: no entry is current until one is chosen.
        EXPECT_EQ(d.ui->parent_comboBox->currentIndex(), -1);
        fwtest::DialogDriver(&d).choose(QStringLiteral("parent_comboBox"), QStringLiteral("B"));
        EXPECT_EQ(a->m_parentId, b->m_id);
        EXPECT_EQ(zone->m_parentId, b->m_id);
        EXPECT_EQ(savedParent(QStringLiteral("A")), QStringLiteral("%1").arg(b->m_id, 4, 16, QLatin1Char('0')));
        if (QByteArray(way) == "Cancel")
            d.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        else if (QByteArray(way) == "Escape")
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(savedParent(QStringLiteral("A")), start);
        EXPECT_EQ(savedParent(QStringLiteral("Zone")), QStringLiteral("%1").arg(annex->m_id, 4, 16, QLatin1Char('0')));
        EXPECT_EQ(window.changes, 0);
    }
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Several groups with different parents: OK without touching the list moves
// none and reports nothing; a parent chosen goes to all and is reported.
TEST_F(GroupDialogTest, SeveralGroupsShareOneParent)
{
    MapWindow window;
    {
        GroupDialog d(&model, {a, zone}, false, &window);
        EXPECT_TRUE(d.ui->name_lineEdit->isReadOnly());
        EXPECT_EQ(d.ui->name_lineEdit->text(), QStringLiteral("(Editing Multiple Groups)"));
        ASSERT_TRUE(pressOk(d));
        EXPECT_EQ(a->m_parentId, c->m_id);
        EXPECT_EQ(zone->m_parentId, annex->m_id);
        EXPECT_EQ(window.changes, 0);
        EXPECT_EQ(a->m_name, QStringLiteral("A"));
    }
    GroupDialog d(&model, {a, zone}, false, &window);
    fwtest::DialogDriver(&d).choose(QStringLiteral("parent_comboBox"), QStringLiteral("B"));
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(a->m_parentId, b->m_id);
    EXPECT_EQ(zone->m_parentId, b->m_id);
    EXPECT_EQ(window.changes, 1);
}

// Commas go; only commas leave the name; a name another group has is refused,
// one differing only in case is not.
TEST_F(GroupDialogTest, NameRules)
{
    MapWindow window;
    const struct
    {
        QString typed;
        QString stored;  // empty: refused as a duplicate
    } cases[] = {
        {QStringLiteral("A,B"), QStringLiteral("AB")},
        {QStringLiteral(",,,"), QStringLiteral("AB")},
        {QStringLiteral("Zone"), QString()},
        {QStringLiteral("zone"), QStringLiteral("zone")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts.asked.clear();
        GroupDialog d(&model, {b}, false, &window);
        fwtest::DialogDriver(&d).type(QStringLiteral("name_lineEdit"), c.typed);
        const bool accepted = pressOk(d);
        EXPECT_EQ(accepted, !c.stored.isEmpty());
        if (accepted) {
            EXPECT_EQ(b->m_name, c.stored);
            EXPECT_TRUE(prompts.asked.isEmpty());
        } else {
            EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Duplicate Name")});
            EXPECT_EQ(prompts.asked[0].text,
                      QStringLiteral("A group with this name already exists. Group names must be unique (in Fieldwright)."));
        }
    }
    EXPECT_EQ(savedParent(QStringLiteral("AB")), QString());
    EXPECT_EQ(savedParent(QStringLiteral("zone")), QStringLiteral("0000"));
}

// A new group: its title and the name ready to be typed over.
TEST_F(GroupDialogTest, NewGroup)
{
    ASSERT_TRUE(model.createGroup(1, QStringLiteral("Fresh")));
    Group* g = model.getGroupByName(QStringLiteral("Fresh"));
    GroupDialog d(&model, {g}, true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New Group"));
    EXPECT_EQ(d.ui->name_lineEdit->text(), QStringLiteral("New Group"));
    EXPECT_EQ(d.ui->name_lineEdit->selectedText(), QStringLiteral("New Group"));
    ASSERT_TRUE(pressOk(d));
    EXPECT_EQ(g->m_name, QStringLiteral("New Group"));
    EXPECT_EQ(g->m_parentId, 0);
}

// A parent the map refuses is reported and logged; the group stays where it was.
TEST_F(GroupDialogTest, RefusedParentIsReported)
{
    fwtest::LogCapture log(1);
    GroupDialog d(&model, {b}, false);
    d.ui->parent_comboBox->setCurrentIndex(d.ui->parent_comboBox->findText(QStringLiteral("A")));
    EXPECT_EQ(b->m_parentId, 0);
    EXPECT_EQ(prompts.titles(), QStringList {QStringLiteral("Group setParentID failed")});
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Group setParentID failed. This should never happen. Contact support."));
    EXPECT_EQ(log.matching(QStringLiteral("\"Group setParentID failed\" %1 %2").arg(b->m_id).arg(a->m_id)).size(), 1);
}

}  // namespace

#include "groupdialog_test.moc"
