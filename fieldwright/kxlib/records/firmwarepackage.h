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

// Opens a package; null on failure. The path is in the local file-name encoding.
firmware_package* packageOpenZip(const char* path);
firmware_package* packageOpenZip(const QString& path);
// Reads the manifest from the archive's current entry; null when it is refused
// (a line over PACKAGE_MAX_LINE characters, more than PACKAGE_MAX_IMAGES entries).
package_manifest* packageGetImageFiles(unzFile zip);
void packageFreeManifest(package_manifest* manifest);
// Reads one line (no line feed) into buffer, zero-terminated; its length, or -1
// when it does not fit bufferSize - 1 characters.
int packZipGetLine(unzFile zip, char* buffer, size_t bufferSize);
// First image with that code, type and version, or null.
firmware_image* packageChooseImage(firmware_package* package, uint32_t code, const char* type, const char* version);
void packageCleanup(firmware_package* package);
