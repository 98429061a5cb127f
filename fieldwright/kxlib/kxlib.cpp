#include "kxlib.h"

#include "kxdebug.h"
#include "platformmap.h"

namespace {

int loadProductData(unsigned int flags)
{
    return platformmap_init(flags) ? 1 : 0;
}

bool s_mfgTest = false;
KXProductDataLoader s_loader = loadProductData;

}  // namespace

int kxlib_init(unsigned int, bool mfgTest)
{
    static const char* const fn = "int kxlib_init(unsigned int, bool)";
    kxlib_setMfgTest(mfgTest);
    if (!s_loader) {
        KXDebug(1, fn) << "No product data loader: fixtures file and firmware codes not loaded";
        return 1;
    }
    const int result = s_loader(5);
    if (result != 0) {
        KXDebug(1, fn) << "Failed to load the product data files";
        return 1;
    }
    return 0;
}

void kxlib_setMfgTest(bool on)
{
    s_mfgTest = on;
}

bool kxlib_isMfgTest()
{
    return s_mfgTest;
}

void kxlib_setProductDataLoader(KXProductDataLoader loader)
{
    s_loader = loader;
}

KXProductDataLoader kxlib_productDataLoader()
{
    return s_loader;
}
