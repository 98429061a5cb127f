#pragma once
#include "clock.h"
#include "part.h"
