// Firmware package reader: the archive, its manifest and the Intel HEX images.
// The first byte picks the form of the rest:
//   even: the rest is a zip archive as it stands;
//   odd:  the rest is split at zero bytes into the manifest, an Intel HEX image
//         "a.hex" and a raw image "b.bin", packed into a fresh archive (bit 1 of
//         the first byte: deflated instead of stored).
// Every input also goes through the Intel HEX walks directly.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include <zip.h>

#include "firmwarepackage.h"

namespace {

std::string g_path;

void removeTemp()
{
    unlink(g_path.c_str());
}

std::string tempPath()
{
    std::string& path = g_path;
    if (path.empty()) {
        char tmpl[] = "/tmp/fwfuzz-pkg-XXXXXX";
        const int fd = mkstemp(tmpl);
        if (fd >= 0)
            close(fd);
        path = tmpl;
        atexit(removeTemp);
    }
    return path;
}

void addEntry(zipFile zip, const char* name, const uint8_t* data, size_t size, bool deflate)
{
    zip_fileinfo info;
    memset(&info, 0, sizeof info);
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
                            deflate ? Z_DEFAULT_COMPRESSION : 0)
        != ZIP_OK)
        return;
    zipWriteInFileInZip(zip, data, unsigned(size));
    zipCloseFileInZip(zip);
}

// The reader reports on standard output; the run stays quiet, the driver's summary not.
firmware_package* quietOpen(const char* path)
{
    static const int devNull = open("/dev/null", O_WRONLY);
    fflush(stdout);
    const int saved = dup(1);
    dup2(devNull, 1);
    firmware_package* package = packageOpenZip(path);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return package;
}

void readPackage(const std::string& path)
{
    firmware_package* package = quietOpen(path.c_str());
    if (!package)
        return;
    unsigned sum = 0;
    for (unsigned i = 0; i < package->count; ++i) {
        const firmware_image& image = package->images[i];
        if (packageChooseImage(package, image.code, image.type, image.version) == nullptr)
            abort();
        if (image.block->size)
            sum += image.block->data[0] + image.block->data[image.block->size - 1];
    }
    packageCleanup(package);
    if (sum == 0xFFFFFFFFu)
        abort();
}

void walkHex(const uint8_t* data, size_t size)
{
    memory_context* context = memoryAllocContext();
    const char* text = reinterpret_cast<const char*>(data);
    const int64_t highest = memoryMaxAddressForHex(context, text, uint32_t(size));
    if (highest >= 0 && highest < int64_t(MEMORY_MAX_IMAGE_SIZE)) {
        memory_block* block = memoryAllocBlock(uint32_t(highest) + 1);
        if (block && memoryParseHex(block, context, text, uint32_t(size)) != 0)
            abort();  // sized from the same text: every record fits
        memoryDeallocBlock(block);
    }
    memoryDeallocContext(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const std::string path = tempPath();
    const uint8_t mode = data[0];
    ++data;
    --size;
    walkHex(data, size);

    if (!(mode & 1)) {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            return 0;
        fwrite(data, 1, size, f);
        fclose(f);
    } else {
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        if (!zip)
            return 0;
        const char* names[] = {"boot-nbe.txt", "a.hex", "b.bin"};
        size_t start = 0;
        for (int part = 0; part < 3; ++part) {
            size_t end = start;
            while (end < size && (part == 2 || data[end] != 0))
                ++end;
            addEntry(zip, names[part], data + start, end - start, mode & 2);
            start = end < size ? end + 1 : size;
        }
        zipClose(zip, nullptr);
    }
    readPackage(path);
    return 0;
}
