#pragma once
#include "dialoghost.h"
// Reaches the window as a DialogHost, not through mainwindow.h.
