#pragma once
#include "dialoghost.h"
// mainwindow.h is named in this comment only.
