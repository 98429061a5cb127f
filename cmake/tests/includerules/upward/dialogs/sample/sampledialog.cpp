#include "sampledialog.h"
#include "../../app/mainwindow.h"
