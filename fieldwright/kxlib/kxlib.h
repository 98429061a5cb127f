#pragma once
// Start-up of the device library and its manufacturing-test flag.

// Loads the product data files; 0 when all loaded, non-zero when one failed.
using KXProductDataLoader = int (*)(unsigned int flags);

// Sets the manufacturing-test flag, then loads the product data files.
// Returns 0 when all loaded and 1 when one of them (or the loader) is missing.
int kxlib_init(unsigned int flags, bool mfgTest);
void kxlib_setMfgTest(bool on);
bool kxlib_isMfgTest();

// The loader kxlib_init calls; tests may put their own in its place.
void kxlib_setProductDataLoader(KXProductDataLoader loader);
KXProductDataLoader kxlib_productDataLoader();
