#pragma once
// Product data files of the device library: the fixture catalogue, the firmware
// code list, the catalogue of fixture characterizations and the GTIN list.
// platformmap_init loads them once at start; afterwards the tables are read-only
// and the lookups copy rows out under one lock per table.

#include <QMutex>
#include <QString>

#include "firmware_code_item.h"
#include "gtin_item.h"
#include "platform.h"

extern QString g_platformmap_release;
extern QString g_firmware_codes_release;
extern QString g_fixture_characterizations_release;
extern QString g_gtins_release;
extern unsigned int g_platformmap_checksum;

extern QMutex g_platformmap_platform_mutex;
extern QMutex g_firmware_code_mutex;
extern QMutex g_gtin_mutex;

// Loads the four files from the application data folder; true when one failed.
bool platformmap_init(unsigned int flags);

// Path of a data file in the application data folder, refreshed from the shipped
// copy when that carries a greater release. Empty when the folder cannot be made.
QString platformmap_get_path_to_data_file(const QString& name, unsigned int flags = 0);
QString platformmap_create_application_data_location_if_necessary();
// Shipped copy: "Resources/" beside the folder that holds the executable.
QString platformmap_get_bundled_file_path(const QString& name, int unused = 0);
// Where the shipped copies are looked for; an empty folder restores the default.
void platformmap_set_bundled_folder(const QString& folder);
// The file's release text, "0" when it has none or cannot be read.
QString platformmap_get_release(const QString& path);
// True when the first release is older than the second.
bool platformmap_release_is_older(const QString& release, const QString& than);

// Loaders: true on failure.
bool platformmap_load_fixtures_file(const QString& path);
bool platformmap_load_firmware_codes_file(const QString& path);
bool platformmap_load_fixture_characterizations_file(const QString& path);
bool platformmap_load_gtins_file(const QString& path);

// Lookups: true when a row was found and copied out.
bool platformmap_get_platform(platform& out, unsigned int prodCodeReg, QString* error = nullptr);
bool platformmap_get_platform_by_index(platform& out, unsigned int index);
bool platformmap_get_firmware_code_item(Firmware_Code_Item& out, unsigned int code, QString* error = nullptr);
bool platformmap_get_firmware_code_by_index(Firmware_Code_Item& out, unsigned int index);
bool platformmap_get_gtin_item(GTIN_Item& out, const QString& gtin, QString* error = nullptr);
// Product name with its revision, "NAME-7" for revision 7.
bool platformmap_get_productCodeStr(QString& out, unsigned int prodCodeReg, QString* error = nullptr);
// Product code register value of a name and decimal revision; 0 when none matches.
unsigned int platformmap_get_prodCodeRegVal(const QString& name, const QString& revision);
