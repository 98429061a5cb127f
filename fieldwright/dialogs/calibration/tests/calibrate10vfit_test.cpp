#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

#include "calibrate10vthread.h"
#include "fixturecharacterization.h"

namespace {

// Writes the measurement file with the given lines after the header.
void writeMeasurements(const QStringList& lines, const QString& header = QStringLiteral("calibration_0_10v"))
{
    QDir().mkpath(FixtureCharacterization::getPathToUserFixtureConfigurations());
    QFile f(Calibrate10vThread::measurementFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((header + QLatin1Char('\n')).toUtf8());
    for (const QString& l : lines)
        f.write((l + QLatin1Char('\n')).toUtf8());
}

// The levels of a known quartic of the dim value, rounded, one per measured point.
QStringList quarticLevels(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        const double s = (65535.0 - 258.0 * i) / 65535.0;
        const double q = 20.0 + s * (300.0 + s * (400.0 + s * (200.0 + s * 100.0)));
        lines << QString::number(qint64(std::floor(q + 0.5)));
    }
    return lines;
}

}  // namespace

TEST(Calibrate10vFit, DoScaleTable)
{
    const struct
    {
        double b;
        qint32 mantissa, exponent;
    } cases[] = {
        {-0.001, 33554, 153},  // exponent 25 with the sign bit
        {0.0156, 65431, 22},
        {0.5, 65536, 17},      // an exact power of two lands on the top
        {0.0, 0, 0},           // no exponent for zero: reads back as zero
    };
    for (const auto& c : cases) {
        QPair<qint32, qint32> pair;
        Calibrate10vThread::doScale(c.b, pair);
        EXPECT_EQ(pair, qMakePair(c.mantissa, c.exponent)) << c.b;
    }
}

// The constant term: rounded half away from zero, negative ones as 16-bit
// two's complement; the others as doScale gives them.
TEST(Calibrate10vFit, ConstantTermAndMinimumDim)
{
    const struct
    {
        double b0;
        qint32 mantissa;
    } constants[] = {{-3.4, 65533}, {-3.5, 65532}, {2.5, 3}, {20.4, 20}};
    for (const auto& c : constants) {
        QList<QPair<qint32, qint32>> list;
        Calibrate10vThread::scaleCoefficients({c.b0, 0.0156, -0.001, 0.0156, -0.001}, list);
        ASSERT_EQ(list.size(), 5);
        EXPECT_EQ(list[0], qMakePair(c.mantissa, 0)) << c.b0;
        EXPECT_EQ(list[1], qMakePair(65431, 22));
        EXPECT_EQ(list[4], qMakePair(33554, 153));
    }

    Calibrate10vThread w(nullptr, nullptr);
    // Accepted k = 200: the 202nd point is off the curve, so the 201 first do not
    // predict it, while the 200 first predict the 201st.
    QStringList lines = quarticLevels(202);
    lines[201] = QStringLiteral("900");
    writeMeasurements(lines);
    ASSERT_TRUE(w.findPolynomialFit());
    EXPECT_EQ(w.minDim, 54);
}

// Reference: an exact rational least-squares fit (normal equations over the
// same 199 points in t = (u - 32768) / 32768), its coefficients rounded to
// single precision and changed to powers of u by the same single-precision sums.
TEST(Calibrate10vFit, QuarticMatchesIndependentFit)
{
    writeMeasurements(quarticLevels(200));
    Calibrate10vThread w(nullptr, nullptr);
    ASSERT_TRUE(w.findPolynomialFit());
    const double reference[5] = {20.640869140625, 0.004488848149776459, 9.703839509711543e-08,
                                 6.429750395303691e-13, 5.820847636659117e-18};
    const QList<double> b = w.coefficients();
    ASSERT_EQ(b.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(b[i] / reference[i], 1.0, 1e-6) << "b" << i;
    EXPECT_EQ(w.minDim, (65535 - 258 * 199) / 254);
    ASSERT_EQ(w.scaledCoefficients.size(), 5);
    EXPECT_EQ(w.scaledCoefficients[0], qMakePair(21, 0));
    for (int i = 1; i < 5; ++i) {
        QPair<qint32, qint32> pair;
        Calibrate10vThread::doScale(reference[i], pair);
        EXPECT_EQ(w.scaledCoefficients[i], pair) << i;
    }
}

TEST(Calibrate10vFit, RefusesFilesItCannotUse)
{
    const struct
    {
        const char* what;
        QString header;
        QStringList lines;
        bool fits;
    } cases[] = {
        {"header with a trailing blank", QStringLiteral("calibration_0_10v "), quarticLevels(20), false},
        {"negative level", QStringLiteral("calibration_0_10v"), quarticLevels(20) << QStringLiteral("-1"), false},
        {"level with a letter", QStringLiteral("calibration_0_10v"), quarticLevels(20) << QStringLiteral("12a"), false},
        {"level beyond 32 bits", QStringLiteral("calibration_0_10v"), quarticLevels(20) << QStringLiteral("4294967296"),
         false},
        {"one level", QStringLiteral("calibration_0_10v"), QStringList {QStringLiteral("500")}, false},
        {"blank lines between levels", QStringLiteral("calibration_0_10v"),
         quarticLevels(10) << QString() << quarticLevels(20).mid(10), true},
    };
    for (const auto& c : cases) {
        writeMeasurements(c.lines, c.header);
        Calibrate10vThread w(nullptr, nullptr);
        EXPECT_EQ(w.findPolynomialFit(), c.fits) << c.what;
        if (!c.fits) {
            EXPECT_EQ(w.minDim, 0) << c.what;
        }
    }
    QFile::remove(Calibrate10vThread::measurementFilePath());
    Calibrate10vThread w(nullptr, nullptr);
    EXPECT_FALSE(w.findPolynomialFit());
}

TEST(Calibrate10vFit, TargetLevels)
{
    using R = Calibrate10vThread::Readings;
    // step = 25400 / 254 = 100: L(i) = 100 + 100 i.
    const struct
    {
        const char* what;
        R readings;
        int count;
        float first, last;
    } cases[] = {
        {"full output reads as off", R {50, 5, 100, 100, 100}, 0, 0, 0},
        {"minimum between L(253) and L(254)", R {50, 5, 25500, 25450, 100}, 1, 5, 5},
        {"minimum at off", R {50, 10, 25500, 100, 100}, 254, 10 + 253 * 40.0f / 254, 10},
        {"minimum at L(127)", R {50, 10, 25500, 12800, 100}, 127, 10 + 126 * 40.0f / 127, 10},
    };
    for (const auto& c : cases) {
        Calibrate10vThread w(nullptr, nullptr);
        w.readings = c.readings;
        w.create_target_levels();
        ASSERT_EQ(w.targetLevels.size(), c.count) << c.what;
        if (c.count == 0)
            continue;
        EXPECT_FLOAT_EQ(w.targetLevels.first(), c.first) << c.what;
        EXPECT_FLOAT_EQ(w.targetLevels.last(), c.last) << c.what;
        EXPECT_LT(w.targetLevels.first(), c.readings.powerMax) << c.what;
        EXPECT_TRUE(std::is_sorted(w.targetLevels.rbegin(), w.targetLevels.rend())) << c.what;
    }
}

// The downward search stops at the first level at or below the target and
// then takes the one below when the power there is further from the target
// than the one above it was: "one less", as the shipped curves were measured.
TEST(Calibrate10vFit, SettleLevelTakesOneLess)
{
    const struct
    {
        int last;
        float power, previous, target;
        int level;
    } cases[] = {
        {300, 9.9f, 10.5f, 10.0f, 300},   // closer below: stays
        {300, 9.5f, 10.1f, 10.0f, 299},   // closer above: one less, not one more
        {300, 10.0f, 10.4f, 10.0f, 300},  // on the target
        {40, 9.0f, 9.0f, 10.0f, 39},      // no step taken: the first reading below gives start - 1
        {1, 2.0f, 12.0f, 10.0f, 0},
        {0, 2.0f, 2.0f, 10.0f, 0},        // never below 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(Calibrate10vThread::settleLevel(c.last, c.power, c.previous, c.target), c.level)
            << c.last << " " << c.power;
}
