#pragma once
#include "site.h"
