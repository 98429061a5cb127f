#include "dialoghost.h"

DialogHost::~DialogHost() = default;
