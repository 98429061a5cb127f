/*
 * Exports a small map to the two CSV formats, one for a database and one as a report, and checks
 * the files both as raw bytes and through an independent CSV reader. Each test fills or leaves
 * empty a model of its own, writes into a fresh directory and reads the result back. Product code
 * and product name lookups, which need no file, are checked at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "../../kxlib/tests/testpmu.h"
#include "canvasservices.h"
#include "gateway_ether.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "testhome.h"

namespace {

// Field counts of every record, as Python's csv module reads the file.
QString csvFieldCounts(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                            "    print(' '.join(str(len(r)) for r in csv.reader(f)))\n"),
             path});
    // No own limit: a loaded machine can take long to start python; CTest bounds the test.
    if (!p.waitForFinished(-1))
        return QStringLiteral("python3 failed to run");
    // A script error goes to standard error, so it shows up here as an empty or shortened list,
    // which fails the comparison.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Opened without text mode, so line ends arrive as written. The check for carriage returns
    // relies on this.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Uses its own model instead of the shared instance. It is created in SetUp and destroyed in
// TearDown, both while the services scope is in place.
class MapExports : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        model = std::make_unique<RVModel>();
        dir = fwtest::freshDir("export");
    }
    void TearDown() override
    {
        model->purge();
        // Deferred deletions are carried out twice, once for what the purge left pending and once
        // for what destroying the model adds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    std::unique_ptr<RVModel> model;
    std::filesystem::path dir;
};

// Cells as the format escapes them: a quote is doubled and a cell is quoted
// only when it holds a comma; a line break is written as "<cr>" (a carriage
// return too, alone or before a line feed), so every record stays one line.
TEST_F(MapExports, CellsQuotedForCommasWithLineBreaksAsCr)
{
    RVZone* zone = model->createNewZone();
    const char* descriptions[] = {"plain", "say \"hi\"", "A, B", "both \"x\", y", "first\nsecond", "dos\r\nline",
                                  "old\rmac"};
    quint64 sn = 1;
    for (const char* d : descriptions) {
        auto* pmu = new TestPMU(sn, QStringLiteral("F%1").arg(sn));
        ++sn;
        pmu->m_uuid = QUuid::createUuid();
        pmu->m_description = QString::fromUtf8(d);
        // The number was already advanced, so 2 means the first fixture, serial 1, which gets
        // revision 0. The others pack 2, 10 and 3 into the bytes at bits 40, 32 and 24, exported
        // as 2.10.3. The casts are needed because an int cannot be shifted that far.
        pmu->m_EEfwRevDate = sn == 2 ? 0 : (quint64(2) << 40) | (quint64(10) << 32) | (quint64(3) << 24) | 0x123;
        ASSERT_TRUE(model->addPMU(pmu, zone->m_uuid, true));
    }
    QUuid gw;
    model->createGateway(gw);
    model->m_gateways.first()->m_name = QStringLiteral("G, one");

    const QString db = path("db.csv");
    ASSERT_EQ(model->exportModelForDatabase(db), RVSaveStatus::Success);
    // Nine records: the header, seven fixtures and the gateway. The fixture rows keep 16 fields
    // even where the description has a comma, so the quoting works for a standard reader.
    EXPECT_EQ(csvFieldCounts(db), QStringLiteral("16 16 16 16 16 16 16 16 17"));
    const QByteArray text = readAll(db);
    const QList<QByteArray> lines = text.split('\n');
    // Nine lines and the empty piece after the last line feed. The description with a line feed
    // has not split its row.
    ASSERT_EQ(lines.size(), 10) << text.constData();
    const char* written[] = {"plain", "say \"\"hi\"\"", "\"A, B\"", "\"both \"\"x\"\", y\"", "first<cr>second",
                             "dos<cr>line", "old<cr>mac"};
    // Skips the header. The description is the last cell, and the comma put before it makes the
    // check cover the whole cell, including an unwanted opening quote.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(lines[i + 1].endsWith(QByteArray(",") + written[i])) << lines[i + 1].constData();
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_TRUE(text.contains(",2.10.3,"));
    EXPECT_TRUE(text.contains("00000001,0,00,"));

    const QString report = path("report.csv");
    ASSERT_EQ(model->exportModel(report), RVSaveStatus::Success);
    // A title line, eight rows of 29 for the header and seven fixtures, and a blank line that
    // counts as 0. Another single-field line and two rows of ten follow.
    EXPECT_EQ(csvFieldCounts(report), QStringLiteral("1 29 29 29 29 29 29 29 29 0 1 10 10"));
    EXPECT_TRUE(readAll(report).startsWith("# Fixtures:\nName,SN,Zone,"));

    // The directory does not exist and the export must report that instead of creating it.
    EXPECT_EQ(model->exportModel(path("missing/x.csv")), RVSaveStatus::CannotOpen);
}

TEST_F(MapExports, EmptyMapAndProductNames)
{
    const QString report = path("empty.csv");
    ASSERT_EQ(model->exportModel(report), RVSaveStatus::Success);
    // Without fixtures or gateways two lines remain in the report, and one in the database file
    // below.
    EXPECT_EQ(readAll(report).count('\n'), 2);
    const QString db = path("emptydb.csv");
    ASSERT_EQ(model->exportModelForDatabase(db), RVSaveStatus::Success);
    EXPECT_EQ(readAll(db).count('\n'), 1);

    QString number;
    QString rev;
    // The high byte 0x12 is given in decimal as 18, and the low byte with two digits as 05.
    RVModel::productNameAndRevFromProdCode(0x1205, number, rev);
    EXPECT_EQ(number, QStringLiteral("18"));
    EXPECT_EQ(rev, QStringLiteral("05"));
    TestPMU pmu;
    EXPECT_EQ(RVModel::productName(&pmu), QStringLiteral("Karvex light fixture"));
    Gateway_Ether gateway(QStringLiteral("0.0.0.0"));
    EXPECT_EQ(RVModel::productName(&gateway), QStringLiteral("Ruvela Network Gateway"));
    // A QObject that is neither a fixture nor a gateway gets the fallback text.
    QObject other;
    EXPECT_EQ(RVModel::productName(&other), QStringLiteral("Unknown Karvex Product"));
}

}  // namespace
