#pragma once
// Intel HEX images in memory: a block of bytes from address 0 to the highest
// address an image writes (gaps 0xFF), and the parse context of one record.

#include <cstdint>

struct memory_block
{
    uint32_t size;
    uint8_t* data;
};

struct memory_context
{
    uint32_t base;           // extended address of records 02 and 04
    uint8_t count;           // data bytes of the last record
    uint16_t address;
    uint8_t type;
    uint8_t* data;           // the last record's data bytes
    uint16_t checksum_byte;
    uint8_t capacity;        // size of data
};

// Results of the record parser and the text walks besides the negative codes
// -1 to -12 of parseHexLine.
enum : int {
    MEMORY_ERROR_NO_EOF = -13,        // the text does not end with an end-of-file record
    MEMORY_ERROR_OUT_OF_BLOCK = -14,  // a data byte falls outside the block
};

// Largest image block accepted from a package.
constexpr uint32_t MEMORY_MAX_IMAGE_SIZE = 16u * 1024u * 1024u;

memory_context* memoryAllocContext();
void memoryDeallocContext(memory_context* context);
void memoryClearContext(memory_context* context);
memory_block* memoryAllocBlock(uint32_t size);
void memoryDeallocBlock(memory_block* block);

// Value of two hexadecimal digits, -1 when either is not one.
int hextoi(char high, char low);
// Parses one record starting at its colon; 0 or a negative error code.
int parseHexLine(memory_context* context, const char* line, uint16_t count);

// Highest address written (64 bits: base + address + count - 1 may pass 4 GiB),
// 0 when none, or a negative error code.
int64_t memoryMaxAddressForHexLine(memory_context* context, const char* line, uint16_t count);
int64_t memoryMaxAddressForHex(memory_context* context, const char* text, uint32_t length);
// Applies records to the block; 0 or the first negative error code.
int memoryParseHexLine(memory_block* block, memory_context* context, const char* line, uint16_t count);
int memoryParseHex(memory_block* block, memory_context* context, const char* text, uint32_t length);

// The block as rows of 16 hexadecimal bytes, one line per call.
void memoryDump(const memory_block* block, void (*callback)(const char* line));
