#pragma once
// What the map comparison tests share: the data folder, the table's cells and
// check boxes, the filter dialog answered when it shows.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QTableWidget>

#include <functional>

#include <gtest/gtest.h>

#include "comparefilterdialog.h"
#include "comparemapdialog.h"
#include "dialogdriver.h"
#include "rvmodel.h"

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
