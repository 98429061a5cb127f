#pragma once
#include "../low/clock.h"
#include "site.h"
