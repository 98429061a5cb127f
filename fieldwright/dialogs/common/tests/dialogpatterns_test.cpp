/*
 * Checks the shared name validator against accepted and refused names, the version pattern's three
 * captures, and the label colour helper through the palette it changes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "dialogpatterns.h"

TEST(SharedPatterns, NameValidatorAndVersionPattern)
{
    // 32 characters is the longest name accepted; the list also tries 33.
    const QString longest(32, QLatin1Char('n'));
    const QList<QPair<QString, bool>> names = {
        {QStringLiteral("A"), true},      {QStringLiteral("Lobby east 2"), true}, {longest, true},
        {QString(), false},               {QStringLiteral(" lead"), false},       {QStringLiteral("trail "), false},
        {longest + QLatin1Char('n'), false}, {QStringLiteral("caf\u00e9"), false}, {QStringLiteral("tab\there"), false},
    };
    for (const auto& [name, ok] : names) {
        // validate takes its text and position by non-const reference, so it needs copies.
        QString text = name;
        int pos = 0;
        // Only Acceptable counts as valid; an Intermediate result, meaning more typing could
        // complete it, counts as refused.
        EXPECT_EQ(nameValidator->validate(text, pos) == QValidator::Acceptable, ok) << qPrintable(name);
    }
    // The version is found inside surrounding text, so the match is not anchored.
    const QRegularExpressionMatch m = versionStrRE.match(QStringLiteral("firmware v2.10.7-beta"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), QStringLiteral("2"));
    EXPECT_EQ(m.captured(2), QStringLiteral("10"));
    EXPECT_EQ(m.captured(3), QStringLiteral("7"));
}

TEST(SharedPatterns, SetColorPaintsTheActiveWindowText)
{
    QLabel label;
    setColor(&label, Qt::red);
    EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    setColor(&label, Qt::black);
    EXPECT_EQ(label.palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
}
