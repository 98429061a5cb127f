#pragma once
// Start-up of the device library and its manufacturing-test flag.

class KXServices;

// Installs the program's services (null: the defaults) for the rest of the
// process, sets the manufacturing-test flag, then loads the product data
// files through the services. Returns 0 when all loaded and 1 when one of
// them failed to load.
int kxlib_init(unsigned int flags, bool mfgTest, KXServices* services = nullptr);
void kxlib_setMfgTest(bool on);
bool kxlib_isMfgTest();
