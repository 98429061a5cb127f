// A source may reach up (as the default services do).
#include "clock.h"
#include "top.h"
