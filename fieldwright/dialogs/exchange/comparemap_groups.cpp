// The map comparison of groups, sensor groups, background images and sensors:
// their populate steps and apply handlers. Not compared yet: the steps add no
// rows and the handlers change nothing. Sensor creation hands the comparison
// record over with handOverSensor.

#include "comparemapdialog.h"

void CompareMapDialog::populateGroupItems() {}
void CompareMapDialog::populateSensorGroupItems() {}
void CompareMapDialog::populateSensorItems() {}
void CompareMapDialog::populateBackgroundImageItems() {}

void CompareMapDialog::fdCreateGroup(QString&) {}
void CompareMapDialog::fdPatchGroup(QString&) {}
void CompareMapDialog::fdCreateSensorGroup(QString&) {}
void CompareMapDialog::fdPatchSensorGroup(QString&) {}
void CompareMapDialog::fdCreateImage() {}
void CompareMapDialog::fdPatchImage() {}
void CompareMapDialog::fdCreateSensor(QString&) {}
void CompareMapDialog::fdPatchSensor(QString&) {}
