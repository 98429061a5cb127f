#pragma once
// Text forms shared by the device records: map-file attributes, revision and
// network key texts.

#include <QString>
#include <QtGlobal>

class ElementForm
{
public:
    // Hexadecimal, zero-padded to at least width digits; upper case unless lower.
    static QString hex(quint64 value, int width, bool lower = false);
    // Fixed-point with exactly two decimals.
    static QString fixed2(double value);
    // "{xxxxxxxx-...}" in lower case.
    static QString uuid(const class QUuid& id);

    // "N.A." for 0, else "major.minor.patch (yyyy-MM-dd)" from the six bytes.
    static QString fwRevDateText(quint64 value);
    // Letter and number ("A3") for 0x0100..0x1AFF, else "0x" and lower-case hex.
    static QString hwRevText(quint64 value);
    // The key text that register 115 takes for the network: 32 zeros for the
    // factory default or an unencrypted network, else the key of the frequency
    // index with its bytes reversed. False (index set) when there is no key.
    static bool networkKeyText(quint64 extPanId, QString& key, int& index);

    // Unsigned number of the base that is not above max; false otherwise.
    static bool toUnsigned(const QString& text, int base, quint64 max, quint64& value);

};
