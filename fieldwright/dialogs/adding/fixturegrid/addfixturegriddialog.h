#pragma once
// Asks for a rectangular grid of new fixtures: name prefix, zone, the network
// the fixtures are on now, the number across and down, and whether their
// serial numbers are typed next. It changes nothing in the map; it remembers
// the grid size and the serial-number choice between uses.

#include <QDialog>

class QUuid;
class RVModel;
class Ui_AddFixtureGridDialog;

class AddFixtureGridDialog : public QDialog
{
    Q_OBJECT

public:
    AddFixtureGridDialog(RVModel* model, QWidget* parent = nullptr);
    ~AddFixtureGridDialog() override;

    // Results, read after an accepted run.
    void getNameResult(QString& name) const;
    // 0 for a field that is not a number.
    void getWidthHeightResult(int& width, int& height) const;
    // The null uuid when the map has no zone.
    void getZoneUuid(QUuid& uuid) const;
    void getSourceNetwork(QString& nwid) const;
    bool getEditSerialNumbers() const;

public slots:
    void accept() override;
    void on_netDefault_checkBox_stateChanged(int state);

private:
    void fillZones(RVModel* model);

    Ui_AddFixtureGridDialog* ui;
};
