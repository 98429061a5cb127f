#pragma once
// What the update dialog's tests share: a unit's firmware version, and the dialog's first page
// gone through.

#include <gtest/gtest.h>

#include <QTableWidget>

#include "dialogdriver.h"
#include "scriptedprompts.h"
#include "updatedlg.h"
#include "updatedlg_form.h"

namespace updatetest {

// A firmware version as a unit reports it: the release in bits 24 to 47, a build date below.
constexpr quint64 firmware(quint64 major, quint64 minor, quint64 patch)
{
    return major << 40 | minor << 32 | patch << 24 | 0x170C01;
}

// The package of the test data chosen, its "Fixture controller" image selected, then Next.
inline void chooseControllerImage(UpdateDlg& d, ScriptedPrompts& prompts)
{
    fwtest::DialogDriver drive(&d);
    prompts.paths << QStringLiteral(FW_SOURCE_DIR "/fieldwright/dialogs/firmware/tests/data/images.zip");
    EXPECT_TRUE(drive.click(QStringLiteral("choose_choose_pushButton")));
    QTableWidget* images = d.ui()->choose_image_tableWidget;
    for (int row = 0; row < images->rowCount(); ++row)
        if (images->item(row, 0)->text() == QStringLiteral("Fixture controller"))
            images->selectRow(row);
    EXPECT_TRUE(drive.click(QStringLiteral("choose_next_pushButton")));
}

// From the first page to Update Now on every node, by the roads chosen.
inline void updateEveryNode(UpdateDlg& d, ScriptedPrompts& prompts, bool gateways, bool adapter)
{
    chooseControllerImage(d, prompts);
    fwtest::DialogDriver drive(&d);
    drive.setChecked(QStringLiteral("connectType_gateways_checkbox"), gateways);
    drive.setChecked(QStringLiteral("connectType_usbWireless_checkbox"), adapter);
    EXPECT_TRUE(drive.click(QStringLiteral("connectType_next_pushButton")));
    d.ui()->select_fixtures_tableWidget->selectAll();
    EXPECT_TRUE(drive.click(QStringLiteral("select_updateNow_pushButton")));
}

}  // namespace updatetest
