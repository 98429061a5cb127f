#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdlib>
#include <ctime>
#include <zlib.h>

#include "dialogdriver.h"
#include "pmu_remote.h"
#include "platformmap.h"
#include "radiosite.h"
#include "rvmodel.h"
#include "serializewqldialog.h"
#include "testhome.h"
#include "wqlservicedata.h"

namespace {

constexpr quint32 s_oldSn = 0x0A001234;
constexpr quint32 s_newSn = 0x0B021234;
constexpr quint64 s_fw = 0x020200170C01ull;
// "WQL-M4" is of group 2, "WQL-S2" of group 1; the catalogue knows both with revision 05.
constexpr quint32 s_m4 = 0x000A42;

// Sets TZ while it lives.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

// A window with the map-changed slot the dialog reports to.
class MapWindow : public QWidget
{
    Q_OBJECT

public:
    int changes = 0;

public slots:
    void slotMapChanged() { ++changes; }
};

class SerializeWql : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
        dir = QString::fromStdString(fwtest::freshDir("serializewql").string());
        QFile data(dir + QStringLiteral("/wql_service.json"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(R"({"lightBarGuard": "0xB10D", "pgeRepairs": [], "wqlModels": [
            {"name": "WQL-S2", "code": "0x000A21", "group": 1},
            {"name": "WQL-M4", "code": "0x000A42", "group": 2},
            {"name": "WQL-L8", "code": "0x000A83", "group": 3}]})");
        data.close();
        ASSERT_TRUE(WqlServiceData::load(data.fileName()));
        platform first;
        hadCatalogue = platformmap_get_platform_by_index(first, 0);
        ASSERT_TRUE(writeCatalogue());

        record = new PMU_Remote(s_oldSn, s_oldSn & 0xFFFF);
        record->m_uuid = QUuid::createUuid();
        record->m_networkId = QStringLiteral("B07");
        record->m_EEfwRevDate = s_fw;
        model.m_pmus.append(record);
    }
    void TearDown() override
    {
        dialog.reset();
        if (!hadCatalogue)
            platformmap_load_fixtures_file(dir + QStringLiteral("/missing.xml"));
        RadioSite::TearDown();
    }
    // A catalogue of the WQL rows with its checksum.
    bool writeCatalogue()
    {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<fixtures version=\"1\" release=\"9\" checksum=\"0xDEADBEEF\">\n";
        for (const char* row : {"<f p=\"0x000A2105\" t=\"WQL2\" n=\"WQL-S2\" w=\"Ember\" b=\"1\" m=\"10\" p0=\"1.2\" "
                                "p1=\"4.8\" p100=\"41.0\" l=\"75\" h=\"85\" d=\"45\" i=\"0\"/>\n",
                                "<f p=\"0x000A4205\" t=\"WQL2\" n=\"WQL-M4\" w=\"Ember\" b=\"1\" m=\"10\" p0=\"1.2\" "
                                "p1=\"4.8\" p100=\"41.0\" l=\"75\" h=\"85\" d=\"45\" i=\"0\"/>\n"})
            text += row;
        text += "</fixtures>\n";
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
        text.replace("0xDEADBEEF", QStringLiteral("0x%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x").toLatin1());
        QFile f(dir + QStringLiteral("/fixtures.xml"));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return false;
        f.close();
        return !platformmap_load_fixtures_file(f.fileName());
    }
    SerializeWQLDialog& open(PMU* pmu)
    {
        dialog = std::make_unique<SerializeWQLDialog>(pmu, &model, &window);
        drive = std::make_unique<fwtest::DialogDriver>(dialog.get());
        dialog->show();
        return *dialog;
    }
    void choose(const char* product, const char* rev)
    {
        auto* p = drive->find<QComboBox>("prodCode_comboBox");
        p->setCurrentIndex(p->findText(QString::fromLatin1(product)));
        auto* r = drive->find<QComboBox>("rev_comboBox");
        r->setCurrentIndex(r->findText(QString::fromLatin1(rev)));
    }
    QString pane() const { return drive->find<QTextEdit>("textEdit")->toPlainText(); }
    // Presses Reprogram and waits for the run's end on its worker: the button taken again.
    void reprogram()
    {
        ASSERT_TRUE(drive->click("reprogramFixture_pushButton"));
        ASSERT_TRUE(fwtest::pumpUntil([&] { return drive->isEnabled("reprogramFixture_pushButton"); }, 60000));
    }
    QStringList unicasts() const
    {
        QStringList out;
        for (const auto& m : peer->core().airMessages())
            if (!m.broadcast)
                out << QString::fromLatin1(m.payload).trimmed();
        return out;
    }

    QString dir;
    bool hadCatalogue = false;
    RVModel model;
    MapWindow window;
    PMU_Remote* record = nullptr;
    std::unique_ptr<SerializeWQLDialog> dialog;
    std::unique_ptr<fwtest::DialogDriver> drive;
};

}  // namespace

TEST_F(SerializeWql, FormAndValidation)
{
    open(record);
    EXPECT_EQ(dialog->windowTitle(), "WQL Repair Dialog");
    EXPECT_EQ(drive->text("oldSn_lineEdit"), "0A001234");
    EXPECT_EQ(drive->find<QComboBox>("netGroup_comboBox")->currentText(), "B");
    EXPECT_EQ(drive->find<QComboBox>("netFreq_comboBox")->currentText(), "07");
    EXPECT_EQ(drive->find<QComboBox>("prodCode_comboBox")->count(), 3);
    EXPECT_EQ(drive->find<QComboBox>("prodCode_comboBox")->currentIndex(), -1);
    EXPECT_FALSE(drive->isEnabled("reprogramFixture_pushButton"));
    EXPECT_TRUE(drive->find<QPushButton>("done_pushButton")->isDefault());

    struct Case
    {
        const char* oldSn;
        const char* newSn;
        bool chosen;  // both lists chosen by hand first
        bool enabled;
        const char* product;  // selected afterwards ("" none)
    };
    const Case cases[] = {
        {"0A001234", "0B021234", false, false, ""},     // no product chosen
        {"0A001234", "0B021234", true, true, "WQL-M4"},
        {"A001234", "0B021234", true, false, "WQL-M4"},  // 7 digits
        {"0A00123G", "0B021234", true, false, "WQL-M4"},
        {"0A001234", "0b021234/WQL-S2/05 LOT7", false, true, "WQL-S2"},  // label: selects the product
        {"0A001234", "0B021234/WQL-X9/05", true, false, "WQL-M4"},       // unknown product: disabled
        {"0A001234", "0B021234/WQL-M4/07", true, false, "WQL-M4"},       // catalogue lacks revision 07
        {"0A001234", "0B02123", true, false, "WQL-M4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newSn);
        dialog.reset();
        open(nullptr);
        if (c.chosen)
            choose("WQL-M4", "05");
        drive->find<QLineEdit>("oldSn_lineEdit")->setText(QString::fromLatin1(c.oldSn));
        drive->find<QLineEdit>("newSn_lineEdit")->setText(QString::fromLatin1(c.newSn));
        EXPECT_EQ(drive->isEnabled("reprogramFixture_pushButton"), c.enabled);
        EXPECT_EQ(drive->find<QComboBox>("prodCode_comboBox")->currentText(), c.product);
    }
    drive->screenshot(QStringLiteral("serializewqldialog"));
}

// A group-2 model with revision 05: the whole sequence on the unit, the DALI values on its
// child, and the record in the map carries the new values.
TEST_F(SerializeWql, ReprogramsAGroupTwoModel)
{
    const TimeZoneScope tz("UTC");
    {
        fwpeer::FixtureUnit& unit = addFixture(s_oldSn, s_fw);
        unit.setSerialWritable(true);
        unit.addDaliChild();
        open(record);
        QSignalSpy changed(dialog.get(), &SerializeWQLDialog::sigMapChanged);
        drive->find<QLineEdit>("newSn_lineEdit")->setText(QStringLiteral("0B021234"));
        choose("WQL-M4", "05");
        ASSERT_TRUE(drive->isEnabled("reprogramFixture_pushButton"));
        ASSERT_NO_FATAL_FAILURE(reprogram());
        const QString text = pane();
        EXPECT_TRUE(text.endsWith("--- End Reprogramming ---")) << text.toStdString();
        EXPECT_EQ(requests(s_oldSn, "S00"),
                  (QStringList {"S0002 0B021234", "S0001 000A4205", "S002D 7265", "S001A 5775B280",
                                "S003A 00000000"}));
        EXPECT_EQ(unit.serialNumber(), s_newSn);
        EXPECT_EQ(unit.daliChild(0).minLevel, 27);
        EXPECT_EQ(unit.daliChild(0).curve(), (QList<int> {50, 58152, 0, 0, 0, 22, 0, 0, 0}));
        EXPECT_TRUE(text.contains("Wrote the DALI min dim: 27."));
        EXPECT_TRUE(text.contains("Wrote the DALI curve: 50, 58152, 0, 0, 0, 22, 0, 0, 0."));
        EXPECT_TRUE(text.contains("Updated the fixture's serial number in the map to 0x0b021234"));
        EXPECT_EQ(changed.count(), 5);
        EXPECT_EQ(window.changes, 5);
        EXPECT_EQ(record->m_EEsn, s_newSn);
        EXPECT_EQ(record->m_EEprodCode, 0x000A4205u);
        EXPECT_EQ(record->m_EEminDim, 0x7265u);
        EXPECT_EQ(record->m_EEhwRev, 0u);
        const QString saved = dir + QStringLiteral("/map.xml");
        ASSERT_EQ(model.save(saved), RVSaveStatus::Success);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(xml.contains("0B021234", Qt::CaseInsensitive) || xml.contains(QString::number(s_newSn)))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains("A4205", Qt::CaseInsensitive) || xml.contains(QString::number(0x000A4205)))
            << xml.toStdString();
        drive->screenshot(QStringLiteral("serializewqldialog_done"));
    }
    // The build time is midnight of 1 July 2016 where the computer is.
    const TimeZoneScope west("UTC+5");
    EXPECT_EQ(SerializeWQLDialog::buildTime(), 0x5775F8D0u);
}

// A unit that does not answer at the old serial number: the red line, the stop line, and
// nothing else is written.
TEST_F(SerializeWql, SilentUnitStopsAtTheSerialNumber)
{
    gwClock.setStepPerPause(1);  // the lookup nobody answers ends on the adapter's clock
    gwClock.setStepAnswerWaits(true);
    open(record);
    drive->find<QLineEdit>("newSn_lineEdit")->setText(QStringLiteral("0B021234"));
    choose("WQL-M4", "05");
    ASSERT_NO_FATAL_FAILURE(reprogram());
    const QString text = pane();
    EXPECT_TRUE(text.endsWith("Unable to connect to fixture 0x0A001234.\n--- Stopped Reprogramming ---"))
        << text.toStdString();
    // The failure line is red, the log goes on in black.
    const QTextDocument* doc = drive->find<QTextEdit>("textEdit")->document();
    QMap<QString, QColor> colours;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.begin() != b.end())
            colours.insert(b.text(), b.begin().fragment().charFormat().foreground().color());
    EXPECT_EQ(colours.value("Unable to connect to fixture 0x0A001234."), QColor(Qt::red));
    EXPECT_EQ(colours.value("Joined network B07"), QColor(Qt::black));
    for (const QString& m : unicasts())
        EXPECT_FALSE(m.startsWith("S0001") || m.startsWith("S002D") || m.startsWith("Y")) << m.toStdString();
    EXPECT_EQ(record->m_EEsn, s_oldSn);
    EXPECT_EQ(record->m_EEprodCode, 0u);
}

#include "serializewqldialog_test.moc"
