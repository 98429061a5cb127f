// DALI children and adapter dimming curves: the PMU operations that write a
// minimum level, fade time, curve and output level to the DALI children, read
// curves and power back, and keep a KXA-V adapter's curve in its registers.

#include "fixturecharacterization.h"
#include "pmu.h"
#include "rvmodel.h"

namespace {

bool isKXAFACA(quint64 productCode)
{
    return (productCode & 0xFE000000ull) == 0x86000000ull;
}

// A reply's hexadecimal number that must fit 32 bits.
bool toHex32(const QString& text, quint64& value)
{
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    value = v;
    return true;
}

}  // namespace

KXResult PMU::readDaliChildMinDim(unsigned char child, QString& reply)
{
    if (child == 0)
        return readDaliMinDim(reply);
    return KXResult::Unexpected;
}

bool PMU::allChildrenAreKXAFACA() const
{
    if (m_daliChildCount == 0)
        return false;
    for (int i = 0; i < m_daliChildCount; ++i) {
        if (!isKXAFACA(i < 16 ? m_daliChildProdCode[i] : 0))
            return false;
    }
    return true;
}

bool PMU::writeAllDaliChildrenMinDim(int minDim, bool force)
{
    static const char* const fn = "bool PMU::writeAllDaliChildrenMinDim(int, bool)";
    if (!force && (!supportsKXACalibration() || m_daliChildCount == 0))
        return false;
    const int count = force ? 1 : m_daliChildCount;
    for (int i = 0; i < count; ++i) {
        QString reply;
        if (!writeDaliMinDim(quint8(i), minDim, reply).isSuccess()) {
            KXDebug(1, fn) << "Error from writeDaliMinDim (child, mindim, result):" << i << minDim << reply;
            return false;
        }
        if (!writeDaliFadeTime(quint8(i), 2, reply).isSuccess()) {
            KXDebug(1, fn) << "Error from writeDaliFadeTime = 2 (child, result):" << i << reply;
            return false;
        }
    }
    return true;
}

bool PMU::writeAllDaliChildrenCurve(QList<int> curve, bool force)
{
    static const char* const fn = "bool PMU::writeAllDaliChildrenCurve(QList<int>, bool)";
    if (!force && (!supportsKXACalibration() || m_daliChildCount == 0)) {
        KXDebug(1, fn) << "Error (supportsKXACalibration, daliChildCt):" << supportsKXACalibration()
                       << int(m_daliChildCount);
        return false;
    }
    const int count = force ? 1 : m_daliChildCount;
    for (int i = 0; i < count; ++i) {
        QString reply;
        if (!writeDaliDimCurve(quint8(i), curve, reply).isSuccess()) {
            KXDebug(1, fn) << "Error from writeAllDaliChildrenCurve (child, result):" << i << reply;
            return false;
        }
    }
    return true;
}

KXResult PMU::writeDaliMinDim(unsigned char child, int minimum, QString& reply)
{
    static const char* const fn = "virtual KXResult PMU::writeDaliMinDim(unsigned char, int, QString&)";
    KXDebug(700, fn) << int(child) << "mindim:" << minimum;
    KXResult r = setup_set_dtr(static_cast<unsigned char>(minimum & 0xFF), reply);
    if (!r.isSuccess())
        return r;
    r = dali_command(child, 43, 2, reply);
    m_EEDaliMinDim = minimum;
    if (!r.isSuccess())
        return r;
    // Read back from the child that was written.
    return readDaliChildMinDim(child, reply);
}

KXResult PMU::writeDaliFadeTime(unsigned char child, unsigned char fadeTime, QString& reply)
{
    static const char* const fn = "KXResult PMU::writeDaliFadeTime(unsigned char, unsigned char, QString&)";
    KXResult r = setup_set_dtr(fadeTime, reply);
    if (!r.isSuccess())
        return r;
    r = dali_command(child, 46, 2, reply);
    if (!r.isSuccess())
        KXDebug(200, fn) << "returned " << r.toString() << " with " << reply;
    return r;
}

KXResult PMU::writeDaliHardwareLevel(unsigned char child, quint16 level, QString& reply)
{
    static const char* const fn = "KXResult PMU::writeDaliHardwareLevel(unsigned char, unsigned short, QString&)";
    KXResult r = setup_set_dtr(static_cast<unsigned char>(level & 0xFF), reply);
    if (!r.isSuccess())
        return r;
    if (!(r = setup_set_dtr1(static_cast<unsigned char>(level >> 8), reply)).isSuccess())
        return r;
    r = dali_command(child, 252, 0, reply);
    if (!r.isSuccess())
        KXDebug(200, fn) << "returned " << r.toString() << " with " << reply;
    return r;
}

KXResult PMU::dali_get_power_meter(unsigned char child, float& watts, QString& reply)
{
    static const char* const fn = "KXResult PMU::dali_get_power_meter(unsigned char, float&, QString&)";
    watts = 0;
    quint64 bytes[2] = {};
    const struct { unsigned char command; const char* noAnswer; const char* irregular; } steps[2] = {
        {254, "DALI: failed to get power meter", "Power high byte was irregular"},
        {157, "DALI: failed to get DTR2", "Power low byte was irregular"},
    };
    for (int i = 0; i < 2; ++i) {
        const KXResult r = dali_command(child, steps[i].command, 0, reply);
        if (!r.isSuccess() || !reply.endsWith(QLatin1String("01"))) {
            KXDebug(200, fn) << steps[i].noAnswer;
            return r.isSuccess() ? KXResult(KXResult::Failure) : r;
        }
        if (!toHex32(reply.chopped(2), bytes[i])) {
            KXDebug(200, fn) << steps[i].irregular;
            return KXResult::Failure;
        }
    }
    watts = float(double((bytes[0] & 0xFF) * 256 + (bytes[1] & 0xFF)) / 10.0);
    return KXResult::Success;
}

KXResult PMU::readDaliDimCurve(unsigned char child, QString& reply)
{
    static const char* const fn = "KXResult PMU::readDaliDimCurve(unsigned char, QString&)";
    const KXResult r = readDaliMemoryBank(child, 2, 3, 14, reply);
    if (!r.isSuccess()) {
        KXDebug(1, fn) << int(child) << "returned" << r.toString() << "with" << reply;
        return r;
    }
    if (reply.size() != 30 || !reply.endsWith(QLatin1String("01"))) {
        KXDebug(1, fn) << int(child) << "returned" << r.toString() << "with BAD length:" << reply;
        return KXResult::Failure;
    }
    int b[14] = {};
    for (int k = 0; k < 14; ++k) {
        const QString pair = reply.mid(2 * k, 2);
        bool ok = false;
        b[k] = int(pair.toUInt(&ok, 16));
        if (!ok) {
            KXDebug(1, fn) << int(child) << "returned" << r.toString() << "with BAD chars:" << pair;
            return KXResult::Failure;
        }
    }
    QList<int> curve;
    for (int i = 0; i < 5; ++i)
        curve << b[2 * i] * 256 + b[2 * i + 1];
    for (int i = 10; i < 14; ++i)
        curve << b[i];
    KXDebug(700, fn) << "read m_EEDaliDimCurve as" << curve;
    m_EEDaliDimCurve = curve;
    return KXResult::Success;
}

quint16 PMU::convertFromDaliMinDimToRegisterMinDim(quint16 d)
{
    return quint16((32768 - 129 * int(d)) & 0xFFFF);
}

quint16 PMU::convertFromRegisterMinDimToDaliMinDim(quint16 r)
{
    return quint16(((32768 - int(r)) / 129) & 0xFFFF);
}

KXResult PMU::writeDaliMinDimForKXAV(int minDim)
{
    return setRegister(0x2D, convertFromDaliMinDimToRegisterMinDim(quint16(minDim)), false);
}

KXResult PMU::writeFixtureCharacterizationCurveForKXAV(const QList<int>& curve)
{
    if (curve.size() < 9)
        return KXResult::Failure;
    for (int i = 0; i < 9; ++i) {
        const QString text = QStringLiteral("%1").arg(quint32(curve[i]), i < 5 ? 4 : 2, 16, QLatin1Char('0'));
        const KXResult r = setRegister(0x83ul + i, text);
        if (!r.isSuccess())
            return r;
    }
    return KXResult::Success;
}

KXResult PMU::getDimCurveFromRegisters()
{
    static const char* const fn = "KXResult PMU::getDimCurveFromRegisters()";
    QList<int> curve;
    for (unsigned long reg = 0x83; reg <= 0x8B; ++reg) {
        QString text;
        const KXResult r = getRegister(reg, text);
        if (!r.isSuccess())
            return r;
        quint64 v = 0;
        if (!toHex32(text, v))
            return KXResult::Unexpected;
        curve << int(v);
    }
    KXDebug(700, fn) << "read m_EEDaliDimCurve as" << curve;
    setEEDaliDimCurve(curve);
    return KXResult::Success;
}

bool PMU::daliDimCurveNeedsSync(RVModel* model) const
{
    FixtureCharacterization* fc = model ? model->getFixtureCharacterizationByUUID(m_fixtureCharacterizationUuid) : nullptr;
    return !fc || fc->m_curve != m_EEDaliDimCurve;
}
