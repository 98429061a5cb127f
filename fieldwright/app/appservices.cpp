#include "appservices.h"

#include "canvashooks.h"
#include "offlineembergateway.h"
#include "offlinefixture.h"
#include "rvmodel.h"

void installAppServices()
{
    CanvasHooks::install();
    RVModel::s_fixtureFactory = []() -> PMU* { return new OfflineFixture(); };
    RVModel::s_emberGatewayFactory = [](const QString& address, int port) -> Gateway* {
        return new OfflineEmberGateway(address, port);
    };
}
