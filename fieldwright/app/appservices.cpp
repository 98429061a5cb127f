/*
 * Gives out one shared CanvasServices, built on the first call.
 */
#include "appservices.h"

#include "canvasservices.h"

KXServices& appServices()
{
    static CanvasServices services;
    return services;
}
