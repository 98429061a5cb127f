#pragma once
// Installs the canvas library's items and table models into the device
// library, so that records get their floor-plan items and the site model its
// real tables. Called once at start, before the first record is made.

class CanvasHooks
{
public:
    static void install();
    // Back to no items and plain tables.
    static void uninstall();
};
