/*
 * Checks what the network-joining dialog offers, answers and remembers, by driving its real
 * controls by object name and reading its getters. The state shared between dialogs is the
 * application's QSettings store: a dialog starts from the two list positions found there and
 * writes them back at aboutToQuit and in its destructor. Order therefore matters: a stored value
 * must be set before the dialog meant to read it is constructed, and a save by destructor shows
 * only once that dialog's scope has closed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSettings>

#include <memory>

#include "demojoindialog.h"
#include "dialogdriver.h"

namespace {

// Each test's dialogs are locals of the test body, so their destructors have saved before TearDown
// clears the store; no positions leak into the next test.
class DemoJoinDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

struct Answers
{
    bool useDefault;
    bool tabletop;
    QString group;
    QString freq;
};

// The braces fill Answers by position. Its neighbouring members share a type, so reordering them
// there without reordering the getters here would still compile and swap the answers.
Answers answersOf(const DemoJoinDialog& d)
{
    return {d.getUseDefaultNetwork(), d.getEnableTabletop(), d.getNetworkGroup(), d.getNetworkFreq()};
}

TEST_F(DemoJoinDialogTest, FirstStartOffersTheFactoryDefaultWithTabletopOn)
{
    DemoJoinDialog d;
    fwtest::DialogDriver drive(&d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Join Network"));
    EXPECT_EQ(drive.text(QStringLiteral("m_factoryDefaultRadioButton")), QStringLiteral("Join Factory Default Network"));
    EXPECT_EQ(drive.text(QStringLiteral("m_specificNetworkRadioButton")), QStringLiteral("Join Specific Network"));
    EXPECT_EQ(drive.text(QStringLiteral("m_tabletopCheckBox")), QStringLiteral("Enable Tabletop Demo Mode"));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("m_networkGroupComboBox")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("m_networkFreqComboBox")));
    const Answers a = answersOf(d);
    EXPECT_TRUE(a.useDefault);
    EXPECT_TRUE(a.tabletop);
    EXPECT_EQ(a.group, QStringLiteral("A"));
    EXPECT_EQ(a.freq, QStringLiteral("01"));

    // Groups A to H only (group number as item data), frequencies 01 to 16.
    auto* groups = drive.find<QComboBox>(QStringLiteral("m_networkGroupComboBox"));
    auto* freqs = drive.find<QComboBox>(QStringLiteral("m_networkFreqComboBox"));
    ASSERT_EQ(groups->count(), 8);
    ASSERT_EQ(freqs->count(), 16);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(groups->itemText(i), QString(QChar(u'A' + i)));
        // Item data counts from 1 while positions count from 0: at i = 7 the text is H and the
        // data 8.
        EXPECT_EQ(groups->itemData(i).toInt(), i + 1);
    }
    EXPECT_EQ(freqs->itemText(0), QStringLiteral("01"));
    EXPECT_EQ(freqs->itemText(9), QStringLiteral("10"));
    EXPECT_EQ(freqs->itemText(15), QStringLiteral("16"));
    EXPECT_EQ(freqs->itemData(15).toInt(), 16);
}

// The specific network enables the lists and the factory default disables
// them again; the texts are answered either way.
TEST_F(DemoJoinDialogTest, TheRadioChoiceGatesTheLists)
{
    DemoJoinDialog d;
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click(QStringLiteral("m_specificNetworkRadioButton")));
    EXPECT_FALSE(d.getUseDefaultNetwork());
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("m_networkGroupComboBox")));
    EXPECT_TRUE(drive.isEnabled(QStringLiteral("m_networkFreqComboBox")));
    // H and 16 are the last entries, unlike the starting A and 01, so the final checks would
    // notice if disabling the lists also reset them.
    ASSERT_TRUE(drive.choose(QStringLiteral("m_networkGroupComboBox"), QStringLiteral("H")));
    ASSERT_TRUE(drive.choose(QStringLiteral("m_networkFreqComboBox"), QStringLiteral("16")));
    ASSERT_TRUE(drive.click(QStringLiteral("m_factoryDefaultRadioButton")));
    EXPECT_TRUE(d.getUseDefaultNetwork());
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("m_networkGroupComboBox")));
    EXPECT_FALSE(drive.isEnabled(QStringLiteral("m_networkFreqComboBox")));
    EXPECT_EQ(d.getNetworkGroup(), QStringLiteral("H"));
    EXPECT_EQ(d.getNetworkFreq(), QStringLiteral("16"));
    drive.screenshot(QStringLiteral("demo-join-dialog"));
}

// Positions, not letters, are kept at quit and when the dialog goes; the next
// dialog starts on them with the factory default chosen again.
TEST_F(DemoJoinDialogTest, TheChoiceIsKeptAsPositionsForTheNextStart)
{
    {
        DemoJoinDialog d;
        fwtest::DialogDriver drive(&d);
        d.show();
        drive.click(QStringLiteral("m_specificNetworkRadioButton"));
        drive.choose(QStringLiteral("m_networkGroupComboBox"), QStringLiteral("C"));
        drive.choose(QStringLiteral("m_networkFreqComboBox"), QStringLiteral("05"));
        d.aboutToQuit();
        // C is the third group, hence position 2; 05 is the fifth frequency, hence position 4.
        EXPECT_EQ(QSettings().value(QStringLiteral("networkGroupIndex")).toInt(), 2);
        EXPECT_EQ(QSettings().value(QStringLiteral("networkFreqIndex")).toInt(), 4);
        // Changed after aboutToQuit has stored 4, so the 6 read below can only come from the save
        // at the end of this scope.
        drive.choose(QStringLiteral("m_networkFreqComboBox"), QStringLiteral("07"));
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("networkFreqIndex")).toInt(), 6);  // the destructor's save

    // Replaces the destructor's 6, so the next dialog must show 05 and not 07.
    QSettings().setValue(QStringLiteral("networkFreqIndex"), 4);
    DemoJoinDialog next;
    const Answers a = answersOf(next);
    EXPECT_TRUE(a.useDefault);
    EXPECT_EQ(a.group, QStringLiteral("C"));
    EXPECT_EQ(a.freq, QStringLiteral("05"));

    // An unreadable value, or one past the list, reads as the first position.
    QSettings().setValue(QStringLiteral("networkGroupIndex"), QStringLiteral("many"));
    // The 16 frequencies take positions 0 to 15, so 16 is the first value out of range.
    QSettings().setValue(QStringLiteral("networkFreqIndex"), 16);
    DemoJoinDialog unreadable;
    EXPECT_EQ(unreadable.getNetworkGroup(), QStringLiteral("A"));
    EXPECT_EQ(unreadable.getNetworkFreq(), QStringLiteral("01"));
}

}  // namespace
