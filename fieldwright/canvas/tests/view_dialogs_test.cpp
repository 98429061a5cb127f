// The view's zoom and auto-scroll, the background picture, and the
// select-many, world-scale and specify-position dialogs.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QWheelEvent>

#include "../../kxlib/tests/testpmu.h"
#include "adjustbackgroundscaledialog.h"
#include "adjustbackgroundtransparencydialog.h"
#include "canvasservices.h"
#include "mapbackgroundimage.h"
#include "mapgraphicsscene.h"
#include "mapgraphicsview.h"
#include "prompts.h"
#include "rvmodel.h"
#include "selectmanydialog.h"
#include "specifyxydialog.h"
#include "testhome.h"
#include "worldscaledialog.h"

namespace {

// Answers every box from a list (then with its default) and keeps the requests.
class Answers : public Prompts
{
public:
    // Code that asks through Prompts reaches this object while it exists, so no box waits for a
    // user. Declare it before the dialogs of a test, so that it outlives them.
    Answers() { Prompts::install(this); }
    ~Answers() override { Prompts::install(nullptr); }
    // The request is recorded before an answer is picked. The order is the list, then the
    // fallback, then the box's own default, then Ok; each list entry is used up by one box.
    QMessageBox::StandardButton ask(QWidget*, const PromptRequest& r) override
    {
        asked << r;
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (fallback != QMessageBox::NoButton)
            return fallback;
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    }
    QString chooseFile(QWidget*, const FileRequest&) override { return {}; }
    // Grows through the whole test, so look at last() or clear it before counting.
    QList<PromptRequest> asked;
    QList<QMessageBox::StandardButton> answers;
    // The answer when the list is used up; none: the box's default.
    QMessageBox::StandardButton fallback = QMessageBox::NoButton;
};

// Gives the exit code of the script, which for a pipeline is that of its last command. The wait of
// -1 has no time limit.
int sh(const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    p.waitForFinished(-1);
    return p.exitCode();
}

// Returns the standard output without surrounding whitespace, so the newline a command prints last
// does not matter. The exit code is not looked at.
QString out(const QString& script)
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each test gets a new scene, but the model is the shared instance that lives on from test to
// test. SetUp therefore resets what a test may have left behind: records, world scale and stored
// settings.
class ViewAndDialogs : public ::testing::Test
{
protected:
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        scene = std::make_unique<MapGraphicsScene>();
        // Code that reaches the scene through Instance() must get this one. A fatal failure here
        // keeps the test body from running.
        ASSERT_EQ(MapGraphicsScene::Instance(), scene.get());
        scene->initialize(0, 0, 16384, 12288);
        model = RVModel::Instance();
        model->purge();
        model->m_worldScale = WorldScale();
        scene->model = model;
        // These connections carry backgrounds from the model to the scene; without them, opening a
        // map would load the record but show no picture. They end when the scene is destroyed.
        QObject::connect(model, &RVModel::signalBackgroundImageLoaded, scene.get(),
                         &MapGraphicsScene::slotBackgroundImageLoaded);
        QObject::connect(model, &RVModel::signalBackgroundImageCleared, scene.get(),
                         &MapGraphicsScene::slotBackgroundImageCleared);
        dir = QString::fromStdString(fwtest::freshDir("viewdialogs").string());
        // The dialogs start from stored units, texts and choices, so leftovers would change their
        // first state.
        QSettings().clear();
    }
    void TearDown() override
    {
        // Purged while the scene still exists, so that the scene can drop its background on the
        // model's signal.
        model->purge();
        scene.reset();
        // The default locale belongs to the whole process, and one test switches it to German.
        QLocale::setDefault(QLocale::c());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A red PNG written by a tool of its own (Python's zlib), not by Qt.
    QString pngByPython(const QString& name, int w, int h)
    {
        const QString path = dir + QLatin1Char('/') + name;
        // Each row is a filter byte 0 followed by w red RGB pixels, and c() frames a chunk with
        // its length, type, data and checksum. Only the size is put into the script text; the path
        // goes in as an argument, so it needs no quoting.
        const QString py = QStringLiteral(
            "import zlib,struct,sys\n"
            "w,h=%1,%2\n"
            "raw=b''.join(b'\\0'+b'\\xff\\x00\\x00'*w for _ in range(h))\n"
            "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
            "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))"
            "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n")
                               .arg(w)
                               .arg(h);
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), py, path});
        p.waitForFinished(-1);
        // A fatal assertion needs a function returning void, so this one just records the failure
        // and the path is returned all the same.
        EXPECT_EQ(p.exitCode(), 0);
        return path;
    }

    std::unique_ptr<MapGraphicsScene> scene;
    RVModel* model = nullptr;
    QString dir;
};

}  // namespace

TEST_F(ViewAndDialogs, BackgroundFromAFileIsKeptByteForByteInTheMap)
{
    const QString png = pngByPython(QStringLiteral("bg.png"), 3000, 1000);
    QSignalSpy modified(scene.get(), &MapGraphicsScene::signalWindowModified);
    ASSERT_TRUE(scene->loadBackgroundImageFile(png));
    QGraphicsPixmapItem* item = scene->backgroundItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pixmap().size(), QSize(3000, 1000));
    EXPECT_EQ(item->pos(), QPointF(0, 0));
    EXPECT_EQ(item->scale(), 1.0);
    EXPECT_EQ(item->opacity(), 1.0);
    EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsSelectable);
    // The scene takes its size from the picture instead of keeping the 16384 by 12288 from SetUp,
    // and is somewhat larger than the picture both ways.
    EXPECT_EQ(scene->sceneRect(), QRectF(0, 0, 3008, 1536));
    EXPECT_EQ(modified.count(), 1);
    ASSERT_TRUE(scene->loadBackgroundImageFile(png));
    // Replacing a background announces two changes where the first load announced one: 1 + 2 = 3.
    EXPECT_EQ(modified.count(), 3);
    // Fetched again, since the pointer from the first load need not be the item now shown.
    item = scene->backgroundItem();
    ASSERT_EQ(model->m_backgroundImages.size(), 1);

    const QString map = dir + QStringLiteral("/bg.map");
    ASSERT_EQ(model->save(map), RVSaveStatus::Success);
    // Tools other than Qt take the picture out of the XML, decode it and compare it with the file.
    // cmp comes last in the pipeline, so 0 means that the bytes are identical and the picture was
    // not encoded anew.
    EXPECT_EQ(sh(QStringLiteral("xmllint --xpath 'string(//MapBackgroundImage)' '%1' | base64 -d | cmp - '%2'")
                     .arg(map, png)),
              0);

    // Not a picture, and pictures a map cannot read back: refused, the old background stays.
    const QString bad = dir + QStringLiteral("/bad.png");
    ASSERT_EQ(sh(QStringLiteral("echo nothing > '%1'").arg(bad)), 0);
    EXPECT_FALSE(scene->loadBackgroundImageFile(bad));
    const QString gif = dir + QStringLiteral("/bg.gif");
    // The bytes are still those of a readable PNG, so it is the name that gets this file refused;
    // the file before had a fitting name and unreadable contents.
    ASSERT_EQ(sh(QStringLiteral("cp '%1' '%2'").arg(png, gif)), 0);
    EXPECT_FALSE(scene->loadBackgroundImageFile(gif));
    // The same item, not merely an equal one: a refused file must be turned down before the old
    // background is taken away.
    EXPECT_EQ(scene->backgroundItem(), item);
    EXPECT_EQ(model->m_backgroundImages.size(), 1);

    // Read back from the map file.
    model->purge();
    // Shows that the item found after opening comes from the map file and is not the one from
    // before.
    EXPECT_EQ(scene->backgroundItem(), nullptr);
    ASSERT_EQ(model->open(map, false), RVOpenStatus::Success);
    ASSERT_NE(scene->backgroundItem(), nullptr);
    EXPECT_EQ(scene->backgroundItem()->pixmap().size(), QSize(3000, 1000));
}

// Calls the slot directly with two records that each miss one condition: the first has data but a
// type that is not shown, the second a type that is shown but no data.
TEST_F(ViewAndDialogs, RecordsOfOtherKindsShowNoBackground)
{
    MapBackgroundImage tiff(1);
    tiff.m_data = QByteArray("AAAA");
    tiff.m_mimeType = QStringLiteral("image/tiff");
    scene->slotBackgroundImageLoaded(&tiff);
    EXPECT_EQ(scene->backgroundItem(), nullptr);
    MapBackgroundImage empty(2);
    empty.m_mimeType = QStringLiteral("image/png");
    scene->slotBackgroundImageLoaded(&empty);
    EXPECT_EQ(scene->backgroundItem(), nullptr);
}

TEST_F(ViewAndDialogs, SliderDialogsPreviewAndPutTheStartBack)
{
    ASSERT_TRUE(scene->loadBackgroundImageFile(pngByPython(QStringLiteral("s.png"), 20, 10)));
    {
        AdjustBackgroundScaleDialog d;
        QObject::connect(&d, &AdjustBackgroundScaleDialog::signalSliderValueChanged, scene.get(),
                         &MapGraphicsScene::slotBackgroundScaleChanged);
        EXPECT_EQ(d.slider()->minimum(), 10);
        EXPECT_EQ(d.slider()->maximum(), 800);
        // Sets the value that reject() goes back to; the slider counts in percent, so 100 stands
        // for a scale of 1.0.
        d.setInitialSliderValue(100);
        d.slider()->setValue(250);
        EXPECT_EQ(scene->backgroundItem()->scale(), 2.5);
        EXPECT_EQ(d.label()->text(), QStringLiteral("250%"));
        // A slider clamps to its range, so 5 becomes the minimum 10 and the label follows the
        // clamped value.
        d.slider()->setValue(5);
        EXPECT_EQ(d.label()->text(), QStringLiteral("10%"));
        // The preview has already changed the scene, so cancelling must undo it: the scale goes
        // from 0.1 back to 1.0. The window geometry is stored on this way out too.
        d.reject();
        EXPECT_EQ(scene->backgroundItem()->scale(), 1.0);
        EXPECT_TRUE(QSettings().contains(QStringLiteral("scaleDialogWindowGeometry")));
    }
    AdjustBackgroundTransparencyDialog t;
    QSignalSpy preview(&t, &AdjustBackgroundTransparencyDialog::signalSliderValueChanged);
    // 0.57 * 100 is slightly below 57 in a double, and the conversion to int cuts it to 56. The
    // label shows the complement, 100 - 56 = 44.
    t.setInitialSliderValue(int(0.57 * 100));
    EXPECT_EQ(t.slider()->value(), 56);
    EXPECT_EQ(t.label()->text(), QStringLiteral("44%"));
    // Setting the start value must not emit the preview signal, or opening the dialog would
    // already alter the picture.
    EXPECT_EQ(preview.count(), 0);
    t.setInitialSliderValue(int(0.7 * 100));
    EXPECT_EQ(t.label()->text(), QStringLiteral("30%"));
}

TEST_F(ViewAndDialogs, ZoomStepsStayWithinTheLimits)
{
    MapGraphicsView view;
    view.setScene(scene.get());
    // The horizontal factor of the view's transform, which is the zoom as long as the view is not
    // rotated.
    const auto s = [&] { return view.transform().m11(); };
    view.scaleView(1.2);
    EXPECT_DOUBLE_EQ(s(), 1.2);
    view.scaleView(0.8);
    // scaleView multiplies the current zoom, 1.2 * 0.8 = 0.96, whereas slotScaleChange sets it
    // outright.
    EXPECT_DOUBLE_EQ(s(), 0.96);
    view.slotScaleChange(0.5);
    view.scaleView(2);  // exactly 1: refused
    EXPECT_DOUBLE_EQ(s(), 0.5);
    // A step that would pass a limit is dropped whole, not cut down to the limit: 90 * 1.2 = 108
    // leaves 90, and 0.08 * 0.8 = 0.064 leaves 0.08.
    view.slotScaleChange(90);
    view.scaleView(1.2);
    EXPECT_DOUBLE_EQ(s(), 90);
    view.slotScaleChange(0.08);
    view.scaleView(0.8);
    EXPECT_DOUBLE_EQ(s(), 0.08);
    view.resetScale();
    EXPECT_DOUBLE_EQ(s(), 1);

    // Shift and the wheel double or halve; without Shift the wheel scrolls.
    view.resize(300, 200);
    view.show();
    const auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &e);
    };
    // Starting at 0.75, doubling and halving pass by 1 without landing on it; from 0.5 the first
    // step would end at exactly 1, the case refused above.
    view.slotScaleChange(0.75);
    wheel(120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(s(), 1.5);
    wheel(-120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(s(), 0.75);
    const int before = view.verticalScrollBar()->value();
    wheel(-120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(s(), 0.75);
    EXPECT_GT(view.verticalScrollBar()->value(), before);
}

TEST_F(ViewAndDialogs, AutoScrollGrowsInWholePixels)
{
    MapGraphicsView view;
    view.setScene(scene.get());
    view.resize(300, 200);
    view.show();
    // Leaves room on the left: the ticks below scroll 99 * 1 + 60 * 2 + 40 * 3 = 339 pixels, and a
    // bar that hit 0 would report shorter steps.
    view.horizontalScrollBar()->setValue(5000);
    scene->mouseDown = true;
    // Five pixels from the left edge is close enough to start the timer.
    view.checkForAutoScroll(QPointF(5, 100));
    EXPECT_TRUE(view.autoScrollTimer->isActive());
    // From here the slot is called by hand, so the number of ticks does not depend on the clock.
    view.autoScrollTimer->stop();
    QList<int> steps;
    for (int tick = 1; tick < 200; ++tick) {
        const int was = view.horizontalScrollBar()->value();
        view.slotAutoScroll();
        // Positive when the view moves left, as the bar's value then falls.
        steps << was - view.horizontalScrollBar()->value();
    }
    for (int tick = 1; tick < 200; ++tick) {
        SCOPED_TRACE(tick);
        // The speed depends on how many ticks have passed: one pixel up to tick 99, two from 100,
        // three from 160.
        EXPECT_EQ(steps[tick - 1], tick < 100 ? 1 : tick < 160 ? 2 : 3);
    }
    // Away from the edges the scrolling stops.
    view.checkForAutoScroll(QPointF(5, 100));
    // Leaving the edge zone also sets the tick count back to 0, so the next scroll starts slowly
    // again.
    view.checkForAutoScroll(QPointF(150, 100));
    EXPECT_FALSE(view.autoScrollTimer->isActive());
    EXPECT_EQ(view.autoScrollTicks, 0);

    // Not with the spacing tool.
    scene->activateTool(MapGraphicsScene::FixtureSpacingTool);
    // Goes through the viewport as a real drag does, so the check covers the handling of mouse
    // moves and not just checkForAutoScroll. The point is well inside the zone that started the
    // timer before.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 100), view.viewport()->mapToGlobal(QPointF(3, 100)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    EXPECT_FALSE(view.autoScrollTimer->isActive());
    scene->mouseDown = false;
}

TEST_F(ViewAndDialogs, WorldScaleInFeetIsSavedAndTheCopyComesBeforeTheAnnouncement)
{
    Answers answers;
    // Must be stored before the dialog is built, because the unit it offers is already settled by
    // then.
    QSettings().setValue(QStringLiteral("worldunits"), 2);
    {
        WorldScaleDialog d(model, 250, nullptr);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("measuredPixels_label"))->text(),
                  QStringLiteral("250.00 pixels"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("currentScaleValue_label"))->text(),
                  QStringLiteral("<none defined yet>"));
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("measuredType_comboBox"))->itemText(0),
                  QStringLiteral("feet"));
        auto* value = d.findChild<QLineEdit*>(QStringLiteral("measuredValue_lineEdit"));
        for (const char* bad : {"0", "-3", "abc", ""}) {
            value->setText(QString::fromLatin1(bad));
            d.accept();
            // The result stays 0 because accept() returned without closing the dialog, which can
            // then take the next entry.
            EXPECT_EQ(d.result(), 0);
            EXPECT_EQ(answers.asked.last().title, QStringLiteral("Illegal Value"));
        }
        // None of the refused entries may have reached the model.
        EXPECT_EQ(model->m_worldScale.m_xPPM, 0);
        value->setText(QStringLiteral("10"));
        int announced = 0;
        QObject::connect(&d, &WorldScaleDialog::sigMapChanged, [&] { ++announced; });
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(announced, 1);
    }
    // Ten feet are 3.048 metres, so 250 pixels give 250 / 3.048 = 82.02 pixels per metre. The
    // model holds metres even when feet are entered.
    EXPECT_NEAR(model->m_worldScale.m_xPPM, 250 / 3.048, 1e-3);
    EXPECT_EQ(model->m_worldScale.m_yPPM, model->m_worldScale.m_xPPM);
    const QString map = dir + QStringLiteral("/ws.map");
    ASSERT_EQ(model->save(map), RVSaveStatus::Success);
    // Read with a separate tool, so that the check does not lean on the model's own reader.
    const double saved = out(QStringLiteral("xmllint --xpath 'string(//WorldScale/XPPM)' '%1'").arg(map)).toDouble();
    EXPECT_EQ(QString::number(saved, 'f', 2), QStringLiteral("82.02"));

    // x only on a map without a scale: y takes x before the change is announced.
    model->m_worldScale = WorldScale();
    // With this unit no conversion takes place: 250 pixels over 10 give 25.
    QSettings().setValue(QStringLiteral("worldunits"), 1);
    WorldScaleDialog d(model, 250, nullptr);
    d.findChild<QComboBox*>(QStringLiteral("measuredType_comboBox"))->setCurrentIndex(1);
    d.findChild<QLineEdit*>(QStringLiteral("measuredValue_lineEdit"))->setText(QStringLiteral("10"));
    double yAtAnnouncement = -1;
    // Whoever listens reads the scale at this moment, so y must be filled in by then; a copy made
    // afterwards would show as 0 here. The start value -1 would remain if no signal came at all.
    QObject::connect(&d, &WorldScaleDialog::sigMapChanged, [&] { yAtAnnouncement = model->m_worldScale.m_yPPM; });
    d.accept();
    EXPECT_EQ(answers.asked.last().title, QStringLiteral("No Y Value"));
    EXPECT_DOUBLE_EQ(model->m_worldScale.m_xPPM, 25.0);
    EXPECT_DOUBLE_EQ(yAtAnnouncement, 25.0);

    // Replacing asks first; No keeps the map as it was.
    WorldScaleDialog again(model, 100, nullptr);
    again.findChild<QLineEdit*>(QStringLiteral("measuredValue_lineEdit"))->setText(QStringLiteral("1"));
    // The refused value would have been 100 / 1 = 100. After No, the old 25 stays and the dialog
    // remains open.
    answers.answers << QMessageBox::No;
    again.accept();
    EXPECT_EQ(answers.asked.last().title, QStringLiteral("Replace Scale"));
    EXPECT_DOUBLE_EQ(model->m_worldScale.m_xPPM, 25.0);
    EXPECT_EQ(again.result(), 0);
}

TEST_F(ViewAndDialogs, SelectManyWarnsAboutMissingAndInvalidEntries)
{
    Answers answers;
    // The box's own default is Cancel, which would end the check at the first warning; Ok lets it
    // go on to the second.
    answers.fallback = QMessageBox::Ok;
    QUuid zone;
    model->createRVZone(zone);
    // The middle serial holds 1A2B inside it and the first begins with it, so a short entry can
    // match more than one fixture.
    for (quint64 sn : {0x1A2B3C4Dull, 0x001A2B00ull, 0x0BADF00Dull})
        ASSERT_TRUE(model->addPMU(new TestPMU(sn), zone, true));
    SelectManyDialog d(model, nullptr);
    auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    // Mixes a newline, spaces, a doubled comma and both letter cases. The first entry is found in
    // spite of its case, the second is missing and the third is not a serial at all.
    text->setPlainText(QStringLiteral("1a2b3c4d\n 1A2B3C4E,, abc "));
    EXPECT_TRUE(d.verifySelection());
    // Missing entries are reported before invalid ones, each kind in a box of its own.
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_EQ(answers.asked[0].title, QStringLiteral("Missing Serial Numbers"));
    EXPECT_EQ(answers.asked[0].text,
              QStringLiteral("The following serial number could not be found:\n\n1A2B3C4E\n\nContinue anyway?"));
    EXPECT_EQ(answers.asked[0].defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(answers.asked[1].title, QStringLiteral("Illegal Serial Numbers"));
    EXPECT_EQ(answers.asked[1].text,
              QStringLiteral("The following serial number entry is not valid:\n\nabc\n\nContinue anyway?"));

    struct Case
    {
        const char* text;
        QStringList titles;
        QString first;
    };
    // Covers how the message changes with the number of entries: singular for one, a list for two,
    // a bare count for six. In an entry with dashes, the part before the first dash is the serial.
    // The last case raises no box, as a short serial counts as found when a fixture contains it.
    const Case cases[] = {
        {"0A1B2C3D-REV-07", {"Missing Serial Numbers"},
         "The following serial number could not be found:\n\n0A1B2C3D\n\nContinue anyway?"},
        {"FFFF0001, FFFF0002", {"Missing Serial Numbers"},
         "The following serial numbers could not be found:\n\nFFFF0001, FFFF0002\n\nContinue anyway?"},
        {"FFFF0001,FFFF0002,FFFF0003,FFFF0004,FFFF0005,FFFF0006", {"Missing Serial Numbers"},
         "6 serial numbers could not be found. Continue anyway?"},
        {"x1,x2", {"Illegal Serial Numbers"},
         "The following serial number entries are not valid:\n\nx1, x2\n\nContinue anyway?"},
        {"1A2B, 1a2b3c4d-a-12", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        answers.asked.clear();
        text->setPlainText(QString::fromLatin1(c.text));
        EXPECT_TRUE(d.verifySelection());
        QStringList titles;
        for (const PromptRequest& r : answers.asked)
            titles << r.title;
        EXPECT_EQ(titles, c.titles);
        // The last case expects no box, and first() on an empty list is not allowed.
        if (!answers.asked.isEmpty()) {
            EXPECT_EQ(answers.asked.first().text, c.first);
        }
    }

    // The label form and a short serial pick the fixtures that contain them.
    const QList<PMU*> picked = SelectManyDialog::fixturesMatching(model, QStringLiteral("1A2B, 0badf00d/x/42"));
    EXPECT_EQ(picked, (QList<PMU*>{model->m_pmus[0], model->m_pmus[1], model->m_pmus[2]}));
    EXPECT_EQ(SelectManyDialog::fixturesMatching(model, QStringLiteral("3C4D")), QList<PMU*>{model->m_pmus[0]});

    // Cancel keeps the dialog open; Return in the list submits and stores it.
    answers.asked.clear();
    text->setPlainText(QStringLiteral("FFFF0001"));
    // Answers the one box about the missing FFFF0001. The entry is not stored either, since
    // storing waits until the dialog is really accepted.
    answers.answers << QMessageBox::Cancel;
    d.accept();
    EXPECT_EQ(d.result(), 0);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("selectManyText")));
    auto* vertical = d.findChild<QCheckBox*>(QStringLiteral("gatherVertically_checkBox"));
    auto* horizontal = d.findChild<QCheckBox*>(QStringLiteral("gatherHorizontally_checkBox"));
    // The two gather boxes exclude each other: checking the second clears the first.
    horizontal->setChecked(true);
    vertical->setChecked(true);
    EXPECT_FALSE(horizontal->isChecked());
    text->setPlainText(QStringLiteral("1A2B3C4D"));
    // In a text field Return would normally begin a new line; here it has to reach the dialog and
    // submit it.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(text, &ret);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(QSettings().value(QStringLiteral("selectManyText")).toString(), QStringLiteral("1A2B3C4D"));
    EXPECT_EQ(QSettings().value(QStringLiteral("selectManyGatherChoice")).toInt(), 1);
    // A new dialog starts from what the accepted one stored, both the text and the gather choice.
    SelectManyDialog next(model, nullptr);
    EXPECT_EQ(next.getText(), QStringLiteral("1A2B3C4D"));
    EXPECT_TRUE(next.gatherVerticallyIsChecked());
}

TEST_F(ViewAndDialogs, SpecifyXYReadsTheSystemLocale)
{
    double x = 0, y = 0;
    {
        SpecifyXYDialog d(nullptr, 1234.5678, 10);
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("x_lineEdit"))->text(), QStringLiteral("1234.57"));
        // The values are read back from the fields, so x returns as the two decimals shown,
        // 1234.57, and not as the 1234.5678 passed in.
        d.getXY(x, y);
        EXPECT_FLOAT_EQ(x, 1234.57f);
        EXPECT_FLOAT_EQ(y, 10);
        d.findChild<QLineEdit*>(QStringLiteral("x_lineEdit"))->setText(QStringLiteral("12.5"));
        d.getXY(x, y);
        EXPECT_EQ(x, 12.5);
        d.findChild<QLineEdit*>(QStringLiteral("x_lineEdit"))->setText(QStringLiteral("abc"));
        // One unreadable field spoils the pair: y still holds a valid 10, yet both come back as
        // -999, so a caller does not get half a position.
        d.getXY(x, y);
        EXPECT_EQ(x, -999);
        EXPECT_EQ(y, -999);
    }
    // A locale with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    SpecifyXYDialog d(nullptr, 12.5, 3);
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("x_lineEdit"))->text(), QStringLiteral("12.5"));
    d.getXY(x, y);
    EXPECT_EQ(x, -999);
    // With the comma as decimal sign, 12,5 reads as 12.5, and y is readable again along with it.
    d.findChild<QLineEdit*>(QStringLiteral("x_lineEdit"))->setText(QStringLiteral("12,5"));
    d.getXY(x, y);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, 3);
}
