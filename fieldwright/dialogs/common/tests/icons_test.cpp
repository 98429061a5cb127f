#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace {

// Every picture of the icon resource named in the program's sources, read from the
// source tree now, so that a picture named later is checked too.
QStringList iconsNamedInTheSources()
{
    static const QRegularExpression named(QStringLiteral(":/Icons/[A-Za-z0-9_./-]+"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(FW_SOURCE_DIR "/fieldwright"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (const QRegularExpressionMatch& m : named.globalMatch(text))
            names.insert(m.captured());
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

}  // namespace

TEST(Icons, EveryPictureNamedInTheSourcesLoads)
{
    const QStringList names = iconsNamedInTheSources();
    // The toolbar, the view switches, the tables' state dots and the window's own.
    ASSERT_GE(names.size(), 42);
    for (const QString& name : names) {
        const QImage picture(name);
        EXPECT_FALSE(picture.isNull()) << qPrintable(name);
        EXPECT_GE(picture.width(), 16) << qPrintable(name);
    }
}
