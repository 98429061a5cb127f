// The map comparison of zones and fixtures: their populate steps and apply
// handlers. Not compared yet: the steps add no rows and the handlers change nothing.
// Fixture creation hands the comparison record over with handOverPMU.

#include "comparemapdialog.h"

void CompareMapDialog::populateZoneItems() {}
void CompareMapDialog::populatePMUItems() {}

void CompareMapDialog::fdCreateZone(QString&) {}
void CompareMapDialog::fdPatchZone(QString&) {}
void CompareMapDialog::fdCreateFixture(QString&) {}
void CompareMapDialog::fdPatchFixture(QString&) {}
