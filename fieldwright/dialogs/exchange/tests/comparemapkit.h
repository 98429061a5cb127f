#pragma once
// What the map comparison tests share: the data folder, the table's cells and
// check boxes, the filter dialog answered when it shows.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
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

// Writes a model to a file of the folder and reads it into another model, as saving and opening do.
inline ::testing::AssertionResult readBack(RVModel& model, const QTemporaryDir& dir, RVModel& into)
{
    const QString path = dir.filePath(QStringLiteral("saved.map"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    file.write(mapText(model).toUtf8());
    file.close();
    const int status = int(into.open(path, false));
    if (status != 0)
        return ::testing::AssertionFailure() << "reading back gave status " << status;
    return ::testing::AssertionSuccess();
}

// The comparison model built in code and written to a file, the open map
// (holding the root group, as every open map does), and the dialog over both.
class CompareFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        open = std::make_unique<RVModel>();
        open->createRootGroup();
        cmp.createRootGroup();
    }

    // The dialog over the comparison model as written to a file, after its first run.
    std::unique_ptr<CompareMapDialog> compare()
    {
        const QString path = dir.filePath(QStringLiteral("comparison.map"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mapText(cmp).toUtf8());
        file.close();
        auto dialog = std::make_unique<CompareMapDialog>(path, open.get(), host);
        dialog->show();
        clock.advance(10);
        return dialog;
    }

    void apply(CompareMapDialog& d) { fwtest::DialogDriver(&d).click(QStringLiteral("applyFd_pushButton")); }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    RVModel cmp;
    std::unique_ptr<RVModel> open;
};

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

}  // namespace comparekit
