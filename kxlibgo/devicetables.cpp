#include "devicetables.h"

#include <initializer_list>
#include <utility>

namespace kxlibgo {

namespace {

struct Span
{
    uint16_t first;
    uint16_t last;
    uint8_t width;
};

DeviceTables::RegWidths fromSpans(std::initializer_list<Span> spans)
{
    DeviceTables::RegWidths m;
    for (const Span& s : spans)
        for (unsigned r = s.first; r <= s.last; ++r)
            m[static_cast<uint16_t>(r)] = s.width;
    return m;
}

DeviceTables::RegWidths fromPairs(std::initializer_list<std::pair<uint16_t, uint8_t>> pairs)
{
    return DeviceTables::RegWidths(pairs.begin(), pairs.end());
}

}  // namespace

std::string String(KeypadLEDStates state)
{
    const auto& names = DeviceTables::instance().keypadLedStateStrings;
    auto it = names.find(static_cast<int>(state));
    if (it != names.end())
        return it->second;
    return "KeypadLEDStates(" + std::to_string(static_cast<int>(state)) + ")";
}

const DeviceTables& DeviceTables::instance()
{
    static const DeviceTables s_tables;
    return s_tables;
}

DeviceTables::DeviceTables()
{
    ashReservedBytes = {0x7E, 0x7D, 0x11, 0x13, 0x18, 0x1A};
    ezspSupported = {4};
    keypadLedStateStrings = {{0, "KeypadLEDOff"},
                             {1, "KeypadLEDSolidOn"},
                             {2, "KeypadLEDBlinkPattern1"},
                             {3, "KeypadLEDBlinkPattern2"},
                             {4, "KeypadLEDBlinkPattern3"}};

    lightRegWidths = fromSpans({{0, 0, 6},       {1, 3, 4},       {4, 11, 2},     {12, 20, 4},    {21, 21, 2},
                                {22, 26, 4},     {27, 27, 2},     {28, 28, 4},    {29, 30, 1},    {31, 31, 4},
                                {32, 32, 2},     {33, 33, 4},     {34, 40, 2},    {41, 41, 4},    {42, 42, 1},
                                {43, 56, 2},     {57, 57, 1},     {58, 58, 4},    {59, 59, 8},    {60, 60, 4},
                                {61, 61, 2},     {62, 63, 1},     {64, 64, 2},    {65, 66, 4},    {67, 67, 2},
                                {68, 68, 4},     {69, 71, 2},     {72, 72, 1},    {73, 73, 3},    {74, 74, 2},
                                {75, 76, 1},     {77, 77, 4},     {78, 79, 2},    {80, 83, 1},    {84, 86, 2},
                                {87, 87, 1},     {88, 88, 4},     {89, 91, 3},    {92, 92, 2},    {93, 94, 3},
                                {95, 95, 4},     {96, 96, 1},     {97, 103, 2},   {104, 104, 1},  {105, 106, 2},
                                {107, 110, 4},   {111, 114, 2},   {115, 115, 16}, {116, 117, 2},  {118, 118, 1},
                                {119, 121, 4},   {122, 126, 1},   {127, 127, 2},  {128, 129, 4},  {130, 135, 2},
                                {136, 139, 1},   {140, 141, 2},   {142, 142, 8},  {143, 145, 2},  {146, 147, 1},
                                {148, 148, 10},  {149, 149, 2},   {150, 150, 1},  {151, 151, 2},  {152, 155, 4},
                                {156, 156, 1},   {157, 157, 10},  {158, 158, 6},  {159, 160, 1},  {161, 161, 2},
                                {162, 162, 8},   {163, 163, 2},   {164, 164, 8},  {165, 165, 1}});

    // Load controllers: a subset of the light registers, register 127 one byte wide.
    const std::initializer_list<std::pair<uint16_t, uint16_t>> loadSpans = {
        {0, 9},     {12, 20},   {26, 26},   {28, 33},   {37, 39},   {41, 74},   {78, 78},   {96, 96},
        {104, 104}, {107, 108}, {110, 110}, {115, 115}, {119, 121}, {125, 125}, {127, 129}, {140, 142},
        {144, 146}, {165, 165}};
    for (auto [first, last] : loadSpans)
        for (unsigned r = first; r <= last; ++r)
            kxLoadRegWidths[static_cast<uint16_t>(r)] = lightRegWidths.at(static_cast<uint16_t>(r));
    kxLoadRegWidths[127] = 1;

    keypadRegWidths = fromPairs({{0, 6}, {1, 4}, {2, 4}, {12, 4}, {24, 4}, {25, 4}, {26, 4}, {32, 2}, {58, 4},
                                 {59, 8}, {60, 4}, {61, 2}, {65, 4}, {115, 16}, {142, 8}});
    tempRhRegWidths = fromPairs({{0, 6}, {1, 4}, {2, 4}, {12, 4}, {22, 4}, {23, 2}, {24, 2}, {26, 4}, {32, 2},
                                 {58, 4}, {59, 8}, {60, 4}, {61, 2}, {65, 4}, {115, 16}, {142, 8}});
    vibrationRegWidths = fromPairs({{0, 6},  {1, 4},   {2, 4},   {12, 4},  {23, 2},  {24, 2},  {26, 4},
                                    {32, 2}, {58, 4},  {59, 8},  {60, 4},  {61, 2},  {65, 4},  {115, 16},
                                    {142, 8}, {256, 8}, {257, 1}, {258, 2}, {259, 1}, {260, 1}, {261, 1}});
    kxaIoRegWidths = fromPairs({{0, 6},  {1, 4},  {2, 4},  {3, 4},  {12, 4},  {22, 4},  {23, 2}, {26, 4},
                                {32, 2}, {42, 1}, {58, 4}, {59, 8}, {60, 4},  {61, 2},  {65, 4}, {72, 1},
                                {115, 16}, {142, 8}});
    kxWattnodeRegWidths = fromPairs({{0, 6}, {1, 4}, {2, 4}, {3, 4}, {12, 4}, {26, 4}, {32, 2}, {58, 4},
                                     {59, 8}, {60, 4}, {61, 2}, {65, 4}, {115, 16}, {142, 8}});
}

}  // namespace kxlibgo
