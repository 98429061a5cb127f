#include "worldscale.h"

const QString WorldScale::s_tagname = QStringLiteral("WorldScale");
