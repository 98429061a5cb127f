/*
 * Turns a fixture's state number into a picture path or a translated tool tip by using the number
 * as an index into one constant table. Both lookups apply the same range check and give an empty
 * string outside it.
 */
#include "fixtureicons.h"

#include <QCoreApplication>

namespace {

struct StateIcon
{
    const char* picture;
    const char* tip;
};

// The position is the state number, so an entry inserted in the middle renumbers those after it:
// state 3 is the plain red dot. The tips are only marked for translation here and translated at
// each call.
const StateIcon s_icons[] = {
    {":/Icons/white_dot.png", QT_TRANSLATE_NOOP("FixtureIcons", "Unprogrammed Fixture")},
    {":/Icons/blue_dot.png", QT_TRANSLATE_NOOP("FixtureIcons", "Programmed Fixture - matches Map")},
    {":/Icons/blue_dot_with_badge.png",
     QT_TRANSLATE_NOOP("FixtureIcons", "Programmed Fixture - matches Map, verification pending")},
    {":/Icons/red_dot.png", QT_TRANSLATE_NOOP("FixtureIcons", "Programmed Fixture - doesn't match Map")},
    {":/Icons/red_dot_with_badge.png",
     QT_TRANSLATE_NOOP("FixtureIcons", "Programmed Fixture - doesn't match Map, verification pending")},
    {":/Icons/pink_dot.png",
     QT_TRANSLATE_NOOP("FixtureIcons", "Programmed Fixture - matches map, but needs Lighting Sensor Configuration")},
    {":/Icons/fail.png", QT_TRANSLATE_NOOP("FixtureIcons", "Last command to fixture failed")},
};

// Seven entries make states 0 to 6 valid; -1 and 7 give empty strings.
constexpr int s_count = int(sizeof(s_icons) / sizeof(s_icons[0]));

}  // namespace

QString fixtureStateIconPath(int state)
{
    return state >= 0 && state < s_count ? QString::fromLatin1(s_icons[state].picture) : QString();
}

QString fixtureStateToolTip(int state)
{
    return state >= 0 && state < s_count ? QCoreApplication::translate("FixtureIcons", s_icons[state].tip) : QString();
}
