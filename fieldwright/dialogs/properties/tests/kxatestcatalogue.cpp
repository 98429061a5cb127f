/*
 * Writes two small XML catalogues into a fresh directory and loads them through the platform map,
 * once per process. The fixture list is sealed first: its CRC-32 is taken while the checksum
 * attribute still reads 0xDEADBEEF, and the sum then replaces that text.
 */
#include "kxatestcatalogue.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include "platformmap.h"
#include "testhome.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The file is flushed and closed when f goes out of scope, so the loader called next reads the
    // whole content.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

void loadKxaTestCatalogue()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    const QString dir = QString::fromStdString(fwtest::freshDir("catalogue").string());
    const QByteArray rest = "w=\"Ember\" b=\"0\" m=\"1\" p0=\"1.0\" p1=\"2.0\" p100=\"50.0\" l=\"80\" h=\"90\" d=\"40\" i=\"0\"/>\n";
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<fixtures version=\"1\" release=\"1\" checksum=\"0xDEADBEEF\">\n"
                            "  <f p=\"0x86000101\" t=\"KXA\" n=\"KXA-CA-01\" " + rest +
                            "  <f p=\"0x12340001\" t=\"KXA\" n=\"PGE-LE-01\" " + rest +
                            "</fixtures>\n";
    const unsigned long crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()));
    QByteArray sealed = text;
    // Padding keeps eight digits when the sum has leading zeros, 1a2b becoming 00001A2B; toUpper()
    // covers the digits alone, so the 0x prefix stays lower case.
    sealed.replace("0xDEADBEEF", "0x" + QByteArray::number(qulonglong(crc), 16).rightJustified(8, '0').toUpper());
    writeFile(dir + "/fixtures.xml", sealed);
    ASSERT_FALSE(platformmap_load_fixtures_file(dir + "/fixtures.xml"));  // true is failure
    writeFile(dir + "/gtins.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gtins version=\"1\" release=\"1\">\n"
                                  "<gtin code_str=\"0A0B0C0D0E0F\" name=\"Listed driver\" power_meter_method=\"3\"/>\n"
                                  "</gtins>\n");
    ASSERT_FALSE(platformmap_load_gtins_file(dir + "/gtins.xml"));
}
