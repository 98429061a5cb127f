#pragma once
// A folder inside a layer's folder is part of that layer.
#include "site.h"
