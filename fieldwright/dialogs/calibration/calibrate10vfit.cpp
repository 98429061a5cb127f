// The numerical half of the 0-10 V characterization: power targets from the
// readings, the degree-4 fit of the measured levels over the dim value, the
// minimum dim level it holds down to, and the fixed-point curve.

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

#include <interpolation.h>

#include "calibrate10vthread.h"
#include "kxdebug.h"

// Made on the first get_fit and then reused. Each get_fit overwrites the interpolant, so it
// belongs to the last number of points tried; the coefficients are filled only once a fit is
// accepted.
struct Calibrate10vThread::Fit
{
    alglib::barycentricinterpolant interpolant;
    alglib::real_1d_array coefficients;
};



namespace {

// Dim value of measured point i.
double dimOf(int i)
{
    // Point 0 is the brightest and each further point lies 258 lower: 65535, 65277, down to 261
    // for i = 253.
    return 65535.0 - 258.0 * i;
}

qint32 roundHalfAway(double v)
{
    return qint32(v >= 0 ? v + 0.5 : v - 0.5);
}

}  // namespace

// Counts how many of 254 equal ambient steps from off to full lie above the user's minimum, then
// spreads as many power targets from powerMin upwards. With on 2640, off 100 and min 200 a step is
// 10 and steps 11 to 254 count, so n = 244; 5.6 W to 54.4 W then gives a spacing of 0.2 W and
// targets from 5.6 to 54.2, powerMax itself left out.
void Calibrate10vThread::create_target_levels()
{
    const Readings& r = readings;
    const float step = float(quint64(r.ambientOn - r.ambientOff)) / 254.0f;
    const float off = float(r.ambientOff);
    const float min = float(r.ambientMin);
    int n = 0;
    for (int i = 1; i <= 254; ++i)
        if (min < std::fma(float(i), step, off))
            ++n;
    targetLevels.clear();
    if (n == 0)
        return;
    const float spacing = (r.powerMax - r.powerMin) / float(n);
    for (int k = 0; k < n; ++k)
        targetLevels.append(std::fma(float(k), spacing, r.powerMin));
    // Brightest first, since level_search only walks down from the level found before.
    std::reverse(targetLevels.begin(), targetLevels.end());
}

void Calibrate10vThread::get_fit(const QList<double>& dims, const QList<double>& levels, int k)
{
    if (!m_fit)
        m_fit = std::make_shared<Fit>();
    alglib::real_1d_array u;
    alglib::real_1d_array x;
    u.setlength(k);
    x.setlength(k);
    for (int i = 0; i < k; ++i) {
        u[i] = dims.at(i);
        x[i] = levels.at(i);
    }
    alglib::ae_int_t info = 0;
    alglib::polynomialfitreport report;
    alglib::polynomialfit(u, x, k, 5, info, m_fit->interpolant, report);
}

bool Calibrate10vThread::findPolynomialFit()
{
    log(QStringLiteral("Calculating polynomial fit"));
    QFile file(measurementFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KXDebug(1, Q_FUNC_INFO) << "Couldn't open";
        return false;
    }
    QTextStream in(&file);
    if (in.readLine() != QLatin1String("calibration_0_10v")) {
        KXDebug(1, Q_FUNC_INFO) << "Invalid file";
        return false;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QList<double> levels;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const qulonglong v = line.toULongLong(&ok, 10);
        // toULongLong also takes surrounding blanks, which the digits pattern refuses.
        if (!digits.match(line).hasMatch() || !ok || v > 0xFFFFFFFFull) {
            KXDebug(1, Q_FUNC_INFO) << "Bad line";
            return false;
        }
        levels.append(double(v));
    }
    const int n = int(levels.size());
    if (n < 2)
        return false;
    QList<double> dims;
    for (int i = 0; i < n; ++i)
        dims.append(dimOf(i));

    minDim = 0;
    int accepted = 0;
    // Fits the first k points and tests the fit on point k, the next dimmer one, which it has not
    // seen. The longest run that predicts it within 10 levels wins. With 244 levels and k = 243
    // passing, dimOf(243) = 2841 gives minDim 2841 / 254 = 11.
    for (int k = n - 1; k >= 1; --k) {
        get_fit(dims, levels, k);
        const double p = alglib::barycentriccalc(m_fit->interpolant, dims.at(k));
        if (std::fabs(p - levels.at(k)) <= 10) {
            accepted = k;
            break;
        }
    }
    if (accepted == 0)
        return false;
    minDim = int(dimOf(accepted) / 254);

    alglib::polynomialbar2pow(m_fit->interpolant, 32768, 32768, m_fit->coefficients);
    float a[5] = {};
    for (int i = 0; i < 5 && i < m_fit->coefficients.length(); ++i)
        a[i] = float(m_fit->coefficients[i]);
    // From t = (u - 32768) / 32768 to u itself.
    const double b4 = double(a[4]) * std::ldexp(1.0, -60);
    // The sums come from expanding the powers of (u / 32768 - 1): a[4] = 1 alone yields -4, 6, -4
    // and 1 for b3 down to b0, before their powers of two.
    const double b3 = double(float(a[3] - 4 * a[4])) * std::ldexp(1.0, -45);
    const double b2 = double(float(6 * a[4] - 3 * a[3] + a[2])) * std::ldexp(1.0, -30);
    const float b1 = float(3 * a[3] - 4 * a[4] - 2 * a[2] + a[1]) * std::ldexp(1.0f, -15);
    const float b0 = a[4] - a[3] + a[2] - a[1] + a[0];
    m_b = {double(b0), double(b1), b2, b3, b4};
    const auto g = [](double v) { return QString::number(v, 'g', 6); };
    KXDebug(100, Q_FUNC_INFO) << g(b4) + QStringLiteral(" x^4 + ") + g(b3) + QStringLiteral(" x^3 + ") + g(b2)
                                     + QStringLiteral(" x^2 + ") + g(double(b1)) + QStringLiteral(" x + ")
                                     + g(double(b0)) + QStringLiteral(" from 0 to 65535");
    // scale_poly appends, so the list must start empty.
    scaledCoefficients.clear();
    scale_poly(scaledCoefficients);
    return true;
}

void Calibrate10vThread::scale_poly(QList<QPair<qint32, qint32>>& list) const
{
    scaleCoefficients(m_b, list);
}

void Calibrate10vThread::scaleCoefficients(const QList<double>& b, QList<QPair<qint32, qint32>>& list)
{
    if (b.size() != 5)
        return;
    QPair<qint32, qint32> constant(roundHalfAway(b[0]), 0);
    // A negative constant is stored as its 16-bit two's complement: -3 becomes 65533.
    if (constant.first < 0)
        constant.first += 65536;
    list.append(constant);
    for (int i = 1; i <= 4; ++i) {
        QPair<qint32, qint32> pair;
        doScale(b[i], pair);
        list.append(pair);
    }
}

// Stores the size of the coefficient as mantissa / 2^e, with its sign in bit 7 of the exponent, so
// e must fit in seven bits. 0.01 gives log2(6553600) = 22.6, e = 22 and mantissa 0.01 * 2^22 =
// 41943; -0.01 gives the same mantissa with 22 | 0x80 = 150.
void Calibrate10vThread::doScale(double coefficient, QPair<qint32, qint32>& pair)
{
    // Zero has no exponent; a zero mantissa reads back as zero whatever the exponent.
    if (coefficient == 0 || !std::isfinite(coefficient)) {
        pair = {0, 0};
        return;
    }
    const int e = int(myLog2(std::fabs(65536.0 / coefficient)));
    const qint32 mantissa = roundHalfAway(coefficient * std::pow(2.0, e));
    pair = mantissa < 0 ? QPair<qint32, qint32>(-mantissa, e | 0x80) : QPair<qint32, qint32>(mantissa, e);
}

double Calibrate10vThread::myLog2(double x)
{
    return std::log(x) / std::log(2.0);
}
