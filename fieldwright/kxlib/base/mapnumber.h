#pragma once
// Number forms of the map file's attributes: strict parsers and the writers'
// fixed forms.

#include <QString>
#include <QtGlobal>

class MapNumber
{
public:
    // Hex digits of either case only, fitting 64 bits.
    static bool parseHex64(const QString& text, quint64* value);
    // Decimal digits only, fitting 32 bits.
    static bool parseUInt32(const QString& text, quint32* value);
    // Decimal digits with an optional leading minus, fitting signed 32 bits.
    static bool parseInt32(const QString& text, qint32* value);
    // A number read in single precision (C locale), widened.
    static bool parseFloat(const QString& text, double* value);
    // As QString::toFloat, the plain decimals the writers write read
    // without Qt's general parser.
    static float toFloat(const QString& text, bool* ok);

    // Four upper-case hex digits with leading zeros.
    static QString hex4(quint16 value);
    // General form with 6 significant digits, C locale ("%g").
    static QString general(double value);
};
