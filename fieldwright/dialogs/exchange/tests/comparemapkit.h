#pragma once
// What the map comparison tests share: the data folder, the table's cells and
// check boxes, the filter dialog answered when it shows.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "comparefilterdialog.h"
#include "comparemapdialog.h"
#include "dialogdriver.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "scriptedprompts.h"
#include "workerkit.h"

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace comparekit {

inline QString data(const char* name)
{
    return QStringLiteral(FW_TEST_DIR "/data/") + QLatin1String(name);
}

// The map as it would be written, without the time of writing.
inline QString mapText(RVModel& model)
{
    QString text;
    if (model.getModelAsXMLDocument(text, 13) != RVSaveStatus::Success)
        return QString();
    return text.remove(QRegularExpression(QStringLiteral(" timestamp=\"[^\"]*\"")));
}

// The map text without what differs from one writing to the next (the image's id).
inline QString stableMapText(RVModel& model)
{
    return mapText(model).remove(QRegularExpression(QStringLiteral("<MapBackgroundImage id=\"\\d+\"")));
}

inline QTableWidget* table(CompareMapDialog& d)
{
    return d.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
}

inline QString cell(CompareMapDialog& d, int row, int column)
{
    QTableWidgetItem* item = table(d)->item(row, column);
    return item ? item->text() : QString();
}

inline QCheckBox* box(CompareMapDialog& d, int row)
{
    QWidget* holder = table(d)->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

inline QString command(CompareMapDialog& d, int row)
{
    QTableWidgetItem* item = table(d)->item(row, 2);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// The filter dialog, answered when it shows.
inline void answerFilter(bool accept, std::function<void(CompareFilterDialog*)> before = {})
{
    fwtest::whenModalShows([accept, before](QWidget* w) {
        auto* filter = qobject_cast<CompareFilterDialog*>(w);
        ASSERT_NE(filter, nullptr);
        if (before)
            before(filter);
        auto* buttons = filter->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

// Which rows of the table are of one kind, as "item|comparison|open|command".
inline QStringList rowsOf(CompareMapDialog& d, const QString& kind)
{
    QStringList rows;
    for (int r = 0; r < table(d)->rowCount(); ++r)
        if (cell(d, r, 1) == kind)
            rows << QStringList {cell(d, r, 2), cell(d, r, 3), cell(d, r, 4), command(d, r)}.join(QLatin1Char('|'));
    return rows;
}

inline int rowOf(CompareMapDialog& d, const QString& kind, const QString& item)
{
    for (int r = 0; r < table(d)->rowCount(); ++r)
        if (cell(d, r, 1) == kind && cell(d, r, 2) == item)
            return r;
    return -1;
}

// Writes the model as a map file and reads it back into a fresh model.
inline bool reread(RVModel& model, const QString& path, RVModel& into)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(mapText(model).toUtf8());
    file.close();
    return into.open(path, false) == RVOpenStatus::Success;
}

// The dialog over an open map and a comparison file (or model), run once.
class CompareTest : public ::testing::Test
{
protected:
    void SetUp() override { open = std::make_unique<RVModel>(); }

    void openMap(const char* name) { ASSERT_EQ(int(open->open(data(name), false)), 0) << name; }

    std::unique_ptr<CompareMapDialog> compare(const QString& path)
    {
        auto dialog = std::make_unique<CompareMapDialog>(path, open.get(), host);
        dialog->show();
        clock.advance(10);
        return dialog;
    }

    // The comparison model `cmp` as written to a file.
    std::unique_ptr<CompareMapDialog> compareModel()
    {
        const QString path = dir.filePath(QStringLiteral("comparison.map"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mapText(cmp).toUtf8());
        file.close();
        return compare(path);
    }

    void apply(CompareMapDialog& d) { fwtest::DialogDriver(&d).click(QStringLiteral("applyFd_pushButton")); }

    // Leaves checked only the rows of the given kinds.
    static void keepOnly(CompareMapDialog& d, const QStringList& kinds)
    {
        for (int r = 0; r < table(d)->rowCount(); ++r)
            if (QCheckBox* b = box(d, r))
                b->setChecked(kinds.contains(cell(d, r, 1)));
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    RVModel cmp;
    std::unique_ptr<RVModel> open;
};

}  // namespace comparekit
