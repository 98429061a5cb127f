#pragma once
// The program's services to the device library: the canvas items and tables
// (fixture and EZSP-gateway records are the library's own until their
// transports exist). Handed to kxlib_init once, at start.

class KXServices;

KXServices& appServices();
