#pragma once
// The picture and tool tip that tell a fixture's programming state
// (PMU::getIcon) in the dialogs' fixture tables.

#include <QString>

// Resource path of the state's picture; empty for a state without one.
QString fixtureStateIconPath(int state);
// The state's tool tip; empty for a state without one.
QString fixtureStateToolTip(int state);
