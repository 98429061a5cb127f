#pragma once
#include "sampledialog.h"
