#pragma once
// "Site Configuration": the map's site configuration and world scale in one
// scrolling form. Loaded from two records, checked at OK, read back into two
// records with a flag each that tells whether the form changed since loading.

#include <QDialog>

#include <memory>
#include <optional>

#include "siteconfiguration.h"
#include "worldscale.h"

class Ui_MapInfoDialog;

class MapInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MapInfoDialog(QWidget* parent = nullptr);
    ~MapInfoDialog() override;

    // Fills the form, then takes both snapshots by reading the form back.
    void setSiteConfiguration(const SiteConfiguration& configuration);
    // Writes the four numbers, then takes the world-scale snapshot.
    void setWorldScale(const WorldScale& worldScale);
    // Overwrite every field of the record from the form; true when it differs
    // from what the form held right after loading.
    bool getSiteConfiguration(SiteConfiguration& configuration);
    bool getWorldScale(WorldScale& worldScale);

    // Hides (console mode) or shows the rows that a standalone console does not use.
    void updateConsoleModeControlsState(bool consoleMode);

public slots:
    // Closes as accepted only when every entry check passes; otherwise one
    // "Entry Error" box lists every failing check and the form stays open.
    void accept() override;

private slots:
    void on_lightingNetwork_radio1_toggled(bool checked);
    void on_lightingNetwork_radio2_toggled(bool checked);
    void on_lightingNetwork_radio3_toggled(bool checked);
    void on_lightingNetworkConsoleMode_checkBox_toggled(bool checked);

private:
    // The lines of the failing checks, in check order.
    QStringList entryErrors() const;
    void applyPreset(const QString& netmask, const QString& rangeStart, const QString& rangeEnd);
    void applyCustom();

    std::unique_ptr<Ui_MapInfoDialog> ui;
    SiteConfiguration m_siteConfiguration;
    WorldScale m_worldScale;
    // A stored first calendar day outside the list: the form shows the first day
    // and the record keeps this value until the user picks a day.
    std::optional<int> m_keptFirstDay;
};
