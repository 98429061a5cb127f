#include "kxlib.h"

#include "kxdebug.h"
#include "kxservices.h"

namespace {

bool s_mfgTest = false;
KXServices* s_services = nullptr;

}  // namespace

int kxlib_init(unsigned int, bool mfgTest, KXServices* services)
{
    static const char* const fn = "int kxlib_init(unsigned int, bool)";
    s_services = services;
    kxlib_setMfgTest(mfgTest);
    if (kxServices().loadProductData(5) != 0) {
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

KXServices& kxServices()
{
    static KXServices defaults;
    return s_services ? *s_services : defaults;
}

KXServicesScope::KXServicesScope(KXServices& services) : m_previous(s_services)
{
    s_services = &services;
}

KXServicesScope::~KXServicesScope()
{
    s_services = m_previous;
}
