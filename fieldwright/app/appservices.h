#pragma once
// What the records need before any map is read: the canvas items and tables,
// and the makers of fixtures and EZSP gateways. Installed once, at start.

void installAppServices();
