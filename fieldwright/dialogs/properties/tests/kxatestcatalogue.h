#pragma once
// The product catalogue the adapter configuration tests run on: the maker's
// characterizable adapter driver (GTIN 4B5886000101) and a light engine
// (4B5812340001) in the fixture list, and one listed GTIN (0A0B0C0D0E0F).
// Loaded once per test program.

void loadKxaTestCatalogue();
