#include "hexmemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

memory_context* memoryAllocContext()
{
    return static_cast<memory_context*>(calloc(1, sizeof(memory_context)));
}

void memoryDeallocContext(memory_context* context)
{
    if (!context)
        return;
    free(context->data);
    free(context);
}

void memoryClearContext(memory_context* context)
{
    if (context)
        context->base = 0;
}

memory_block* memoryAllocBlock(uint32_t size)
{
    memory_block* block = static_cast<memory_block*>(malloc(sizeof(memory_block)));
    if (!block)
        return nullptr;
    block->size = size;
    block->data = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!block->data) {
        free(block);
        return nullptr;
    }
    memset(block->data, 0xFF, size);
    return block;
}

void memoryDeallocBlock(memory_block* block)
{
    if (!block)
        return;
    free(block->data);
    free(block);
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int hextoi(char high, char low)
{
    const int h = hexDigit(high);
    const int l = hexDigit(low);
    if (h < 0 || l < 0)
        return -1;
    return h * 16 + l;
}

int parseHexLine(memory_context* context, const char* line, uint16_t count)
{
    if (!context->data) {
        context->data = static_cast<uint8_t*>(malloc(32));
        if (!context->data)
            return -1;
        context->capacity = 32;
    }
    if (count < 11)
        return -2;
    if (line[0] != ':')
        return -3;
    const int n = hextoi(line[1], line[2]);
    if (n < 0)
        return -4;
    if (count < 11 + 2 * n)
        return -5;
    if (n > context->capacity) {
        uint8_t* grown = static_cast<uint8_t*>(realloc(context->data, size_t(n)));
        if (!grown) {
            free(context->data);
            context->data = nullptr;
            context->capacity = 0;
            return -6;
        }
        context->data = grown;
        context->capacity = uint8_t(n);
    }
    const int addrHigh = hextoi(line[3], line[4]);
    if (addrHigh < 0)
        return -7;
    const int addrLow = hextoi(line[5], line[6]);
    if (addrLow < 0)
        return -8;
    const int type = hextoi(line[7], line[8]);
    if (type < 0)
        return -9;
    unsigned sum = unsigned(n + addrHigh + addrLow + type);
    for (int i = 0; i < n; ++i) {
        const int b = hextoi(line[9 + 2 * i], line[10 + 2 * i]);
        if (b < 0)
            return -10;
        context->data[i] = uint8_t(b);
        sum += unsigned(b);
    }
    const int checksum = hextoi(line[9 + 2 * n], line[10 + 2 * n]);
    if (checksum < 0)
        return -11;
    if (((sum + unsigned(checksum)) & 0xFF) != 0)
        return -12;
    context->count = uint8_t(n);
    context->address = uint16_t(addrHigh << 8 | addrLow);
    context->type = uint8_t(type);
    context->checksum_byte = uint16_t(checksum);
    return 0;
}

// Types 02 and 04 set the base; a short record counts its missing bytes as 0.
static bool applyBase(memory_context* context)
{
    if (context->type != 2 && context->type != 4)
        return false;
    const uint32_t hi = context->count > 0 ? context->data[0] : 0;
    const uint32_t lo = context->count > 1 ? context->data[1] : 0;
    context->base = context->type == 4 ? (hi << 24) + (lo << 16) : (hi << 12) + (lo << 4);
    return true;
}

static int64_t lastAddress(const memory_context* context)
{
    return int64_t(context->base) + context->address + context->count - 1;
}

// Parses every record of the text, the last one included, and hands each to
// onRecord; the text must end with an end-of-file record.
template <typename OnRecord>
static int walkHex(memory_context* context, const char* text, uint32_t length, OnRecord onRecord)
{
    context->base = 0;
    const char* end = text + length;
    const char* record = length ? static_cast<const char*>(memchr(text, ':', length)) : nullptr;
    int lastType = -1;
    while (record) {
        const char* next = static_cast<const char*>(memchr(record + 1, ':', size_t(end - record - 1)));
        const size_t span = size_t((next ? next : end) - record);
        // A record needs at most 521 characters; the rest up to the next colon is ignored.
        const int rc = parseHexLine(context, record, uint16_t(span > 0xFFFF ? 0xFFFF : span));
        if (rc)
            return rc;
        if (const int applied = onRecord())
            return applied;
        lastType = context->type;
        record = next;
    }
    return lastType == 1 ? 0 : MEMORY_ERROR_NO_EOF;
}

int64_t memoryMaxAddressForHexLine(memory_context* context, const char* line, uint16_t count)
{
    const int rc = parseHexLine(context, line, count);
    if (rc)
        return rc;
    if (applyBase(context))
        return 0;
    if (context->type == 0 && context->count > 0)
        return lastAddress(context);
    return 0;
}

int64_t memoryMaxAddressForHex(memory_context* context, const char* text, uint32_t length)
{
    int64_t highest = 0;
    const int rc = walkHex(context, text, length, [&]() {
        if (!applyBase(context) && context->type == 0 && context->count > 0 && lastAddress(context) > highest)
            highest = lastAddress(context);
        return 0;
    });
    return rc ? rc : highest;
}

static int storeData(memory_block* block, const memory_context* context)
{
    if (context->type != 0 || context->count == 0)
        return 0;
    const uint64_t first = uint64_t(context->base) + context->address;
    if (first + context->count > block->size)
        return MEMORY_ERROR_OUT_OF_BLOCK;
    memcpy(block->data + first, context->data, context->count);
    return 0;
}

int memoryParseHexLine(memory_block* block, memory_context* context, const char* line, uint16_t count)
{
    const int rc = parseHexLine(context, line, count);
    if (rc)
        return rc;
    if (applyBase(context))
        return 0;
    return storeData(block, context);
}

int memoryParseHex(memory_block* block, memory_context* context, const char* text, uint32_t length)
{
    return walkHex(context, text, length, [&]() {
        if (applyBase(context))
            return 0;
        return storeData(block, context);
    });
}

void memoryDump(const memory_block* block, void (*callback)(const char* line))
{
    char line[16 + 16 * 3 + 4];
    uint32_t offset = 0;
    for (; block->size - offset >= 16; offset += 16) {
        const uint8_t* d = block->data + offset;
        snprintf(line, sizeof line,
                 "%08X: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X\n",
                 unsigned(offset), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11],
                 d[12], d[13], d[14], d[15]);
        callback(line);
    }
    if (offset < block->size) {
        int n = snprintf(line, sizeof line, "%08X: ", unsigned(offset));
        for (; offset < block->size; ++offset)
            n += snprintf(line + n, sizeof line - size_t(n), "%02X ", block->data[offset]);
        snprintf(line + n, sizeof line - size_t(n), "\n");
        callback(line);
    }
}
