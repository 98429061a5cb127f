#include "firmwarepackage.h"

#include <QFile>
#include <QSettings>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* const kManifestName = "boot-nbe.txt";

static char* copyText(const char* s, size_t n)
{
    char* out = static_cast<char*>(malloc(n + 1));
    if (out) {
        memcpy(out, s, n);
        out[n] = '\0';
    }
    return out;
}

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%x %s %s %s": a hexadecimal code (0x allowed), then three words; the rest of
// the line is ignored. False when a field is missing or the code exceeds 32 bits.
static bool scanManifestLine(const char* line, uint32_t& code, const char* word[3], size_t wordLength[3])
{
    const char* p = line;
    while (isBlank(*p))
        ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexValue(p[2]) >= 0)
        p += 2;
    if (hexValue(*p) < 0)
        return false;
    uint64_t value = 0;
    for (; hexValue(*p) >= 0; ++p) {
        value = value * 16 + uint64_t(hexValue(*p));
        if (value > 0xFFFFFFFFull)
            return false;
    }
    code = uint32_t(value);
    for (int i = 0; i < 3; ++i) {
        while (isBlank(*p))
            ++p;
        if (!*p)
            return false;
        word[i] = p;
        while (*p && !isBlank(*p))
            ++p;
        wordLength[i] = size_t(p - word[i]);
    }
    return true;
}

// Entry names stay inside the archive: no absolute path, drive or "..".
static bool isSafeEntryName(const char* name)
{
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':')
        return false;
    for (const char* part = name; *part;) {
        const size_t n = strcspn(part, "/\\");
        if (n == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += n;
        if (*part)
            ++part;
    }
    return true;
}

static bool isKnownType(const char* type)
{
    return !strcmp(type, "rescue") || !strcmp(type, "live") || !strcmp(type, "live-bin") || !strcmp(type, "install");
}

uint64_t packageMaxImageBytes()
{
    bool ok = false;
    const qulonglong value = QSettings().value(QLatin1String(PACKAGE_MAX_IMAGE_BYTES_KEY)).toULongLong(&ok);
    return ok && value > 0 ? uint64_t(value) : PACKAGE_DEFAULT_MAX_IMAGE_BYTES;
}

// One printed line for a line that repeats: the first time, and the count at the end.
static void printComments(uint32_t comments)
{
    if (comments == 1)
        printf("comment detected\n");
    else if (comments > 1)
        printf("comment detected (%u lines)\n", comments);
}

int packZipGetLine(unzFile zip, char* buffer, size_t bufferSize)
{
    size_t n = 0;
    char c;
    while (unzReadCurrentFile(zip, &c, 1) == 1 && c != '\n') {
        if (n + 1 >= bufferSize) {
            buffer[n] = '\0';
            return -1;
        }
        buffer[n++] = c;
    }
    buffer[n] = '\0';
    return int(n);
}

void packageFreeManifest(package_manifest* manifest)
{
    if (!manifest)
        return;
    for (uint32_t i = 0; i < manifest->count; ++i) {
        free(manifest->entries[i].file);
        free(manifest->entries[i].version);
        free(manifest->entries[i].type);
    }
    free(manifest->entries);
    free(manifest);
}

package_manifest* packageGetImageFiles(unzFile zip)
{
    package_manifest* manifest = static_cast<package_manifest*>(calloc(1, sizeof(package_manifest)));
    if (!manifest)
        return nullptr;
    char line[PACKAGE_MAX_LINE + 1];
    uint32_t comments = 0;
    uint64_t bytes = 0;
    for (uint32_t lines = 0;; ++lines) {
        const int n = packZipGetLine(zip, line, sizeof line);
        bytes += uint64_t(n < 0 ? PACKAGE_MAX_LINE : n) + 1;
        const char* refusal = nullptr;
        if (n < 0)
            refusal = "Manifest line too long";
        else if (bytes > PACKAGE_MAX_MANIFEST_SIZE)
            refusal = "boot-nbe.txt is too large";
        else if (n > 1 && lines >= PACKAGE_MAX_MANIFEST_LINES)
            refusal = "boot-nbe.txt has too many lines";
        if (refusal) {
            printComments(comments);
            printf("%s (limits: %u bytes, %u lines, %zu characters a line)\n", refusal, PACKAGE_MAX_MANIFEST_SIZE,
                   PACKAGE_MAX_MANIFEST_LINES, PACKAGE_MAX_LINE);
            packageFreeManifest(manifest);
            return nullptr;
        }
        // End of the entry, an empty line or a line of one character ends the manifest.
        if (n <= 1)
            break;
        if (line[0] == '#') {
            ++comments;
            continue;
        }
        uint32_t code = 0;
        const char* word[3];
        size_t length[3];
        if (!scanManifestLine(line, code, word, length))
            continue;
        if (manifest->count >= PACKAGE_MAX_IMAGES) {
            printComments(comments);
            printf("Too many images in boot-nbe.txt\n");
            packageFreeManifest(manifest);
            return nullptr;
        }
        manifest_entry* grown = static_cast<manifest_entry*>(
            realloc(manifest->entries, (manifest->count + 1) * sizeof(manifest_entry)));
        if (!grown) {
            packageFreeManifest(manifest);
            return nullptr;
        }
        manifest->entries = grown;
        manifest_entry& e = manifest->entries[manifest->count++];
        e.code = code;
        e.file = copyText(word[0], length[0]);
        e.version = copyText(word[1], length[1]);
        e.type = copyText(word[2], length[2]);
        if (!e.file || !e.version || !e.type) {
            packageFreeManifest(manifest);
            return nullptr;
        }
        printf("Found: %X, %s, %s, %s\n", code, e.file, e.version, e.type);
    }
    printComments(comments);
    return manifest;
}

void packageCleanup(firmware_package* package)
{
    if (!package)
        return;
    if (package->images) {
        for (unsigned i = 0; i < package->count; ++i) {
            memoryDeallocBlock(package->images[i].block);
            free(package->images[i].version);
            free(package->images[i].type);
        }
        free(package->images);
    }
    free(package);
}

firmware_image* packageChooseImage(firmware_package* package, uint32_t code, const char* type, const char* version)
{
    if (!package || !package->images)
        return nullptr;
    for (unsigned i = 0; i < package->count; ++i) {
        firmware_image* image = &package->images[i];
        if (image->code == code && image->type && image->version && !strcmp(image->type, type)
            && !strcmp(image->version, version))
            return image;
    }
    return nullptr;
}

// Reads the current entry whole; null on a short read, a damaged entry or one over the limit.
static char* readEntry(unzFile zip, const char* name, uint32_t& size)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        printf("Error reading %s\n", name);
        return nullptr;
    }
    if (info.uncompressed_size > PACKAGE_MAX_ENTRY_SIZE) {
        printf("%s is too large (%llu bytes, limit %llu)\n", name, (unsigned long long)info.uncompressed_size,
               (unsigned long long)PACKAGE_MAX_ENTRY_SIZE);
        return nullptr;
    }
    size = uint32_t(info.uncompressed_size);
    char* bytes = static_cast<char*>(malloc(size ? size : 1));
    if (!bytes) {
        printf("Out of memory reading %s\n", name);
        return nullptr;
    }
    uint32_t got = 0;
    while (got < size) {
        const int n = unzReadCurrentFile(zip, bytes + got, unsigned(size - got));
        if (n <= 0)
            break;
        got += uint32_t(n);
    }
    if (got != size) {
        printf("Error reading %s\n", name);
        free(bytes);
        return nullptr;
    }
    return bytes;
}

// Loads one listed image into its block; false when the package must fail.
static bool loadImage(unzFile zip, memory_context* context, const manifest_entry& entry, firmware_image& image)
{
    printf("Image: %X, %s\n", entry.code, entry.file);
    image.code = entry.code;
    image.version = strdup(entry.version);
    image.type = strdup(entry.type);
    if (!image.version || !image.type)
        return false;
    if (!isKnownType(entry.type))
        printf("Illegal type! %s\n", entry.type);

    if (!isSafeEntryName(entry.file)) {
        printf("Illegal file name %s\n", entry.file);
        return false;
    }
    if (unzLocateFile(zip, entry.file, 2) != UNZ_OK) {
        printf("Couldn't find %s\n", entry.file);
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        printf("Error opening %s\n", entry.file);
        return false;
    }
    uint32_t size = 0;
    char* bytes = readEntry(zip, entry.file, size);
    const bool damaged = unzCloseCurrentFile(zip) != UNZ_OK;
    if (!bytes)
        return false;
    if (damaged) {
        printf("CRC error in %s\n", entry.file);
        free(bytes);
        return false;
    }

    const bool raw = !strcmp(entry.type, "live-bin");
    uint64_t blockSize = size;
    if (!raw) {
        const int64_t highest = memoryMaxAddressForHex(context, bytes, size);
        if (highest < 0) {
            printf("Error %d in Intel HEX image %s\n", int(highest), entry.file);
            free(bytes);
            return false;
        }
        blockSize = uint64_t(highest) + 1;
    }
    if (blockSize > MEMORY_MAX_IMAGE_SIZE) {
        printf("Image %s is too large (%llu bytes, limit %u)\n", entry.file, (unsigned long long)blockSize,
               MEMORY_MAX_IMAGE_SIZE);
        free(bytes);
        return false;
    }
    image.block = memoryAllocBlock(uint32_t(blockSize));
    int rc = 0;
    if (!image.block)
        printf("Out of memory for %s\n", entry.file);
    else if (raw)
        memcpy(image.block->data, bytes, size);
    else if ((rc = memoryParseHex(image.block, context, bytes, size)))
        printf("Error %d in Intel HEX image %s\n", rc, entry.file);
    free(bytes);
    return image.block && rc == 0;
}

// The block an entry's image needs, found without making it; false when the
// package must fail (the image's own messages are printed by loadImage).
static bool imageBlockSize(unzFile zip, memory_context* context, const manifest_entry& entry, uint64_t& blockSize)
{
    if (!isSafeEntryName(entry.file) || unzLocateFile(zip, entry.file, 2) != UNZ_OK)
        return true;  // refused with its message when it is loaded
    if (!strcmp(entry.type, "live-bin")) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return true;
        blockSize = info.uncompressed_size;
        return true;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return true;
    uint32_t size = 0;
    char* bytes = readEntry(zip, entry.file, size);
    unzCloseCurrentFile(zip);
    if (!bytes)
        return false;
    const int64_t highest = memoryMaxAddressForHex(context, bytes, size);
    free(bytes);
    if (highest >= 0)
        blockSize = uint64_t(highest) + 1;
    return true;
}

// Every block of the package together within the bound, before any is made.
static bool imagesFitTheBound(unzFile zip, memory_context* context, const package_manifest& manifest)
{
    const uint64_t bound = packageMaxImageBytes();
    uint64_t total = 0;
    for (uint32_t i = 0; i < manifest.count; ++i) {
        uint64_t blockSize = 0;
        if (!imageBlockSize(zip, context, manifest.entries[i], blockSize))
            return false;
        if (blockSize > MEMORY_MAX_IMAGE_SIZE) {
            printf("Image %s is too large (%llu bytes, limit %u)\n", manifest.entries[i].file,
                   (unsigned long long)blockSize, MEMORY_MAX_IMAGE_SIZE);
            return false;
        }
        total += blockSize;
        if (total > bound) {
            printf("The images of the package need more than %llu bytes (setting %s; %u of %u images counted, "
                   "%llu bytes)\n",
                   (unsigned long long)bound, PACKAGE_MAX_IMAGE_BYTES_KEY, i + 1, manifest.count,
                   (unsigned long long)total);
            return false;
        }
    }
    return true;
}

// Opens the archive only when it is a regular file, checked on the open
// descriptor and without waiting: a pipe or a device named as the package
// would block the open or the first read.
static voidpf ZCALLBACK openRegularFile(voidpf notRegular, const void* filename, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *static_cast<bool*>(notRegular) = true;
        ::close(fd);
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

firmware_package* packageOpenZip(const char* path)
{
    zlib_filefunc64_def io;
    fill_fopen64_filefunc(&io);
    bool notRegular = false;
    io.zopen64_file = openRegularFile;
    io.opaque = &notRegular;
    unzFile zip = unzOpen2_64(path, &io);
    if (!zip) {
        printf(notRegular ? "Error Opening File: not a regular file\n" : "Error Opening File\n");
        return nullptr;
    }
    if (unzLocateFile(zip, kManifestName, 2) != UNZ_OK) {
        printf("Couldn't find boot-nbe.txt\n");
        unzClose(zip);
        return nullptr;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        printf("Error opening boot-nbe.txt\n");
        unzClose(zip);
        return nullptr;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK
        && info.uncompressed_size > PACKAGE_MAX_MANIFEST_SIZE) {
        printf("boot-nbe.txt is too large (%llu bytes, limit %u)\n", (unsigned long long)info.uncompressed_size,
               PACKAGE_MAX_MANIFEST_SIZE);
        unzCloseCurrentFile(zip);
        unzClose(zip);
        return nullptr;
    }
    package_manifest* manifest = packageGetImageFiles(zip);
    unzCloseCurrentFile(zip);
    if (!manifest) {
        printf("Error reading boot-nbe.txt\n");
        unzClose(zip);
        return nullptr;
    }
    if (!manifest->count) {
        printf("boot-nbe.txt lists no firmware image\n");
        packageFreeManifest(manifest);
        unzClose(zip);
        return nullptr;
    }

    firmware_package* package = static_cast<firmware_package*>(calloc(1, sizeof(firmware_package)));
    memory_context* context = memoryAllocContext();
    bool failed = !package || !context || !imagesFitTheBound(zip, context, *manifest);
    if (!failed) {
        package->images = static_cast<firmware_image*>(calloc(manifest->count, sizeof(firmware_image)));
        failed = !package->images;
    }
    if (!failed) {
        package->count = uint8_t(manifest->count);
        for (uint32_t i = 0; i < manifest->count && !failed; ++i)
            failed = !loadImage(zip, context, manifest->entries[i], package->images[i]);
    }

    memoryDeallocContext(context);
    packageFreeManifest(manifest);
    unzClose(zip);
    if (failed) {
        packageCleanup(package);
        return nullptr;
    }
    return package;
}

firmware_package* packageOpenZip(const QString& path)
{
    return packageOpenZip(QFile::encodeName(path).constData());
}
