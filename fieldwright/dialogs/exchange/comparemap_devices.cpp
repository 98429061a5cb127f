// The map comparison of gateways, power gateways, power meters and keypads:
// their populate steps and apply handlers. Not compared yet: the steps add no
// rows and the handlers change nothing. Gateway creation hands the comparison
// record over with handOverGateway.

#include "comparemapdialog.h"

void CompareMapDialog::populateGatewayItems() {}
void CompareMapDialog::populatePowerGateways() {}
void CompareMapDialog::populatePowerMeters() {}
void CompareMapDialog::populateKeypads() {}

void CompareMapDialog::fdCreateGateway(QString&) {}
void CompareMapDialog::fdPatchGateway(QString&) {}
void CompareMapDialog::fdCreateMBGateway(QString&) {}
void CompareMapDialog::fdPatchMBGateway(QString&) {}
void CompareMapDialog::fdCreateMeter(QString&) {}
void CompareMapDialog::fdPatchMeter(QString&) {}
void CompareMapDialog::fdCreateKeypad(QString&) {}
void CompareMapDialog::fdPatchKeypad(QString&) {}
