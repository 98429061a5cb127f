#pragma once
// The start of Fieldwright: application object, log file, device library,
// start-up mode, the two windows and the event loop.
//
// Arguments: map files to open (as the system's file-open requests), and
// --screenshot FILE: picture of the window after its first frame, then quit.

int fieldwrightMain(int argc, char** argv);
