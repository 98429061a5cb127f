#pragma once
// "Map Configuration Conflicts": the settings in which the map's site
// configuration and the on-site server's differ, side by side, and the choice
// of which one the upload keeps. It only shows and records the choice.

#include <QDialog>

#include <memory>

#include "siteconfiguration.h"

class QColor;
class Ui_SiteConfigConflictDialog;

class SiteConfigConflictDialog : public QDialog
{
    Q_OBJECT

public:
    // Copies both configurations.
    SiteConfigConflictDialog(const SiteConfiguration& mapConfiguration, const SiteConfiguration& serverConfiguration,
                             QWidget* parent = nullptr);
    ~SiteConfigConflictDialog() override;

    // True while "Keep Existing Settings" is chosen: the server's configuration stays.
    bool useRvaSettings() const;

    // One row per differing setting below the choice row, server's value first.
    void populateTable();
    // The background of every item of the column; cells holding only a widget stay.
    void setColToColor(int column, const QColor& color);

private slots:
    void radio1Clicked(bool checked);
    void radio2Clicked(bool checked);

private:
    std::unique_ptr<Ui_SiteConfigConflictDialog> ui;
    SiteConfiguration m_mapConfiguration;
    SiteConfiguration m_serverConfiguration;
};
