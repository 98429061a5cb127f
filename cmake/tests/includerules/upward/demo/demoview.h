#pragma once
#include "mainwindow.h"
