#include "addfixtureshandle.h"

AddFixturesHandle::~AddFixturesHandle() = default;
