#pragma once
// Firmware packages: a zip archive whose manifest "boot-nbe.txt" lists one
// image per firmware code, each Intel HEX or, for type "live-bin", raw binary.
// Diagnostics go to standard output.

#include <cstddef>
#include <cstdint>

#include <QString>

#include <unzip.h>

#include "hexmemory.h"

struct firmware_image
{
    uint32_t code;
    char* version;
    char* type;
    memory_block* block;
};
using FirmwareImage = firmware_image;

struct firmware_package
{
    uint8_t count;
    firmware_image* images;
};

struct manifest_entry
{
    uint32_t code;
    char* file;
    char* version;
    char* type;
};

struct package_manifest
{
    uint32_t count;
    manifest_entry* entries;
};

// Longest manifest line, without its line feed.
constexpr size_t PACKAGE_MAX_LINE = 79;
// Most images in one package.
constexpr uint32_t PACKAGE_MAX_IMAGES = 255;
// Largest archive entry read (an Intel HEX text is about three times its image).
constexpr uint64_t PACKAGE_MAX_ENTRY_SIZE = 4ull * MEMORY_MAX_IMAGE_SIZE;
// Largest manifest: 255 lines of 80 bytes with room for comments.
constexpr uint32_t PACKAGE_MAX_MANIFEST_SIZE = 64u * 1024u;
constexpr uint32_t PACKAGE_MAX_MANIFEST_LINES = 1024;
// Setting that bounds the summed size of a package's image blocks, and its
// default: every firmware code of the product data in each of the four image
// types, at the largest image a unit's loader takes (65536 pages of 32 bytes).
constexpr const char* PACKAGE_MAX_IMAGE_BYTES_KEY = "firmwarePackageMaxImageBytes";
constexpr uint64_t PACKAGE_DEFAULT_MAX_IMAGE_BYTES = 12ull * 4ull * 65536ull * 32ull;
// The bound in force (the setting, or the default when it is unset or not a positive number).
uint64_t packageMaxImageBytes();

// Opens a package; null on failure, also for a manifest that lists no image.
// The path is in the local file-name encoding.
firmware_package* packageOpenZip(const char* path);
firmware_package* packageOpenZip(const QString& path);
// Reads the manifest from the archive's current entry; null when it is refused
// (a line over PACKAGE_MAX_LINE characters, more than PACKAGE_MAX_IMAGES entries,
// more than PACKAGE_MAX_MANIFEST_SIZE bytes or PACKAGE_MAX_MANIFEST_LINES lines).
package_manifest* packageGetImageFiles(unzFile zip);
void packageFreeManifest(package_manifest* manifest);
// Reads one line (no line feed) into buffer, zero-terminated; its length, or -1
// when it does not fit bufferSize - 1 characters.
int packZipGetLine(unzFile zip, char* buffer, size_t bufferSize);
// First image with that code, type and version, or null.
firmware_image* packageChooseImage(firmware_package* package, uint32_t code, const char* type, const char* version);
void packageCleanup(firmware_package* package);
