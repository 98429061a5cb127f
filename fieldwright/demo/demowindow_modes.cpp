// Entering automatic mode and leaving manual mode for the selected fixture.
// Neither talks to the fixture yet: the mode controls bring the conversations.

#include "demowindow.h"

void DemoWindow::enterAutomaticMode()
{
}

void DemoWindow::exitManualMode()
{
}
