/*
 * Takes a map made by a Python script through the model's open and save, then compares the fixture
 * elements of the two files. The comparison parses the XML itself, so it does not lean on the
 * model's reader. The library is initialised before the model is used.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

#include "kxlib.h"
#include "logcapture.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "testhome.h"

namespace {

// Looks only at direct children of the root. A file that can't be opened or parsed gives an empty
// list, which the size checks below catch.
QList<QDomElement> pmuElements(const QString& path)
{
    QFile f(path);
    QDomDocument doc;
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(f.readAll()))
        return {};
    QList<QDomElement> list;
    for (QDomElement e = doc.documentElement().firstChildElement(PMU::getXmlTag()); !e.isNull();
         e = e.nextSiblingElement(PMU::getXmlTag()))
        list << e;
    return list;
}

}  // namespace

// A map written by an independent tool opens with its fixtures as gateway-routed records,
// with the library's own services, and saving it keeps every fixture attribute.
TEST(MapFixtures, ProgramStartMakesRealFixtures)
{
    ASSERT_EQ(kxlib_init(0, false, nullptr), 0);

    const auto dir = fwtest::freshDir("fixtures");
    const QString in = QString::fromStdString((dir / "written.map").string());
    const QString out = QString::fromStdString((dir / "saved.map").string());
    QProcess python;
    python.start("python3", {QStringLiteral(FW_TEST_DIR "/data/make_fixture_map.py"), in});
    // Also fails if python3 can't be started; the exit code means something only after this.
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    {
        RVModel model;
        fwtest::LogCapture log(300);
        ASSERT_EQ(model.open(in, false), RVOpenStatus::Success) << log.lines().join('\n').toStdString();
        ASSERT_EQ(model.m_pmus.size(), 3);
        for (PMU* p : model.m_pmus) {
            EXPECT_NE(dynamic_cast<PMU_Remote*>(p), nullptr);
            EXPECT_EQ(p->m_transportKind, 2);
        }
        EXPECT_EQ(model.save(out), RVSaveStatus::Success);
        model.purge();
        // No event loop runs here, so objects left to deleteLater are deleted by this call, while
        // the model still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const QList<QDomElement> written = pmuElements(in);
    const QList<QDomElement> saved = pmuElements(out);
    ASSERT_EQ(written.size(), 3);
    ASSERT_EQ(saved.size(), written.size());
    for (const QDomElement& w : written) {
        const QString uuid = w.attribute("uuid");
        // Matched by uuid, so the order in the saved file doesn't matter.
        auto match = std::find_if(saved.begin(), saved.end(),
                                  [&](const QDomElement& s) { return s.attribute("uuid") == uuid; });
        ASSERT_NE(match, saved.end()) << uuid.toStdString();
        const QDomNamedNodeMap attrs = w.attributes();
        for (int i = 0; i < attrs.count(); ++i) {
            const QDomAttr a = attrs.item(i).toAttr();
            // The default text tells a lost attribute from an empty one. Attributes that saving
            // adds are not checked.
            EXPECT_EQ(match->attribute(a.name(), "<missing>"), a.value())
                << w.attribute("map_name").toStdString() << ": " << a.name().toStdString();
        }
    }
}
