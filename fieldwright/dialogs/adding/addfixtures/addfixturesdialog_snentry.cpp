// The serial-number road: the typed serial or label text, name and zone are
// checked at every keystroke, and Program Later puts the record straight into
// the map for the sync wizard to program.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "fixturecharacterization.h"
#include "kxclock.h"
#include "mapitem.h"
#include "platformmap.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

// The characterizations built in for the two KXA-V generations, split by serial.
const char* const kKxavCharacterization = "{8e79a27d-e38d-46b7-8070-c5ad95ae3854}";
const char* const kKxavHCharacterization = "{359b0390-9669-479f-926e-b9d024914749}";
// The first serial of the later generation: 0x0C005842 still gets kKxavCharacterization,
// 0x0C005843 and above get kKxavHCharacterization.
constexpr quint64 kFirstKxavHSerial = 0x0C005843;

// The zone entries of a zone combo: "Select a Zone", a separator, then the
// map's zones by name (case-sensitive), each before the first entry not
// below it. Index kept when the count is.
void fillZoneCombo(QComboBox* combo, const QList<RVZone*>& zones)
{
    // Taken before clear, which resets both. The selection is restored by index and not by zone.
    const int index = combo->currentIndex();
    const int count = combo->count();
    combo->clear();
    combo->addItem(AddFixturesDialog::tr("Select a Zone"));
    // The separator takes index 1, so zones start at index 2. Code that tests for a chosen zone
    // relies on this.
    combo->insertSeparator(1);
    for (const RVZone* zone : zones) {
        const QString text = AddFixturesDialog::tr("%1 [Network %2]").arg(zone->m_name, zone->m_networkId);
        int at = combo->count();
        for (int i = 2; i < combo->count(); ++i) {
            // Compares an entry's whole text, network suffix included, with the bare name of the
            // new zone. With "Basement [Network 1]" at index 2, "Attic" is put at 2 before it. Of
            // two zones with the same name, the one added later comes first.
            if (combo->itemText(i) >= zone->m_name) {
                at = i;
                break;
            }
        }
        combo->insertItem(at, text, zone->m_uuid);
    }
    if (combo->count() == count)
        combo->setCurrentIndex(index);
}

}  // namespace

// Signals are held back because clearing and refilling would otherwise report index changes nobody
// made. The earlier blocking state is restored, so a caller that already blocks them is not
// undone.
void AddFixturesDialog::buildSharedConfigZoneComboBox(QComboBox* combo)
{
    const bool blocked = combo->blockSignals(true);
    fillZoneCombo(combo, m_model->m_zones);
    combo->blockSignals(blocked);
}

void AddFixturesDialog::buildSNEntryZoneComboBox()
{
    QComboBox* combo = m_ui->snEntry_fixtureZone_comboBox;
    const int count = combo->count();
    const bool blocked = combo->blockSignals(true);
    fillZoneCombo(combo, m_model->m_zones);
    // Three entries are the prompt, the separator and one zone: with a single zone there is
    // nothing to choose, so it is preselected. This happens only when the count changed, which
    // leaves a later choice of the prompt alone.
    if (combo->count() != count && combo->count() == 3)
        combo->setCurrentIndex(2);
    combo->blockSignals(blocked);
}

// Prepares the page from the inside out: characterizations, proposed name and zones first, the
// check last. snEntry_page_checkSN looks at all of them, and with the serial cleared it starts
// from serial 0.
void AddFixturesDialog::snEntry_page_start()
{
    // The kept dialog outlives maps: the list may name a replaced map's characterizations.
    loadFixtureCharacterizations();
    m_ui->snEntry_fixtureName_lineEdit->setText(proposeFixtureName());
    buildSNEntryZoneComboBox();
    enterPage(Ui_AddFixturesDialog::SnEntry,
              m_replaceMode ? tr("Replace a fixture in the map by entering the serial number of a new fixture")
                            : tr("Add fixtures to the map by entering their serial numbers"),
              QStringLiteral(":/Icons/Serial.png"));
    if (m_replaceMode && m_replacedPMU) {
        // A replacement starts with the zone of the fixture it replaces. This has to follow the
        // filling of the combo box, and signals are blocked because the check runs at the end
        // anyway.
        if (RVZone* zone = m_model->getRVZonebyID(m_replacedPMU->m_zoneId)) {
            const bool blocked = m_ui->snEntry_fixtureZone_comboBox->blockSignals(true);
            setDefaultZone(zone->m_uuid);
            m_ui->snEntry_fixtureZone_comboBox->blockSignals(blocked);
        }
    }
    m_ui->snEntry_fixtureSN_lineEdit->clear();
    setColor(m_ui->snEntry_status_label, Qt::black);
    m_ui->snEntry_status_label->clear();
    snEntry_page_checkSN();
}

void AddFixturesDialog::on_snEntry_fixtureZone_comboBox_currentIndexChanged(int)
{
    snEntry_page_checkSN();
}

// Decides from the whole form whether Program Later may be pressed. The button is disabled first,
// so an early return leaves it so. Each run that gets past the serial test replaces m_pmu with a
// new record built from the typed text, which serves to find out the fixture's kind.
void AddFixturesDialog::snEntry_page_checkSN()
{
    QPushButton* later = m_ui->snEntry_addProgramLater_pushButton;
    m_ui->snEntry_snExists_label->hide();
    m_ui->snEntry_fixtureCharacterization_label->hide();
    m_ui->snEntry_fixtureCharacterizationValue_label->hide();
    later->setEnabled(false);

    const QString snText = m_ui->snEntry_fixtureSN_lineEdit->text().trimmed();
    const QString name = m_ui->snEntry_fixtureName_lineEdit->text().trimmed();
    m_ui->snEntry_status_label->clear();

    quint64 sn = 0;
    quint64 prodCode = 0;
    // An empty serial is no error: sn stays 0 and the other checks go on, so a fixture can be
    // added before its serial is known.
    if (!snText.isEmpty() && !name.isEmpty()) {
        const SerialText serial = parseSerialText(snText);
        // Returns before m_pmu is touched, so it still stands for the last text that could be
        // read.
        if (!serial.parsed) {
            m_ui->snEntry_status_label->setText(tr("Please enter a valid serial number"));
            m_ui->snEntry_kxaChildren_label->hide();
            m_ui->snEntry_kxaChildren_comboBox->hide();
            return;
        }
        sn = serial.sn;
        if (serial.form == SerialText::Label)
            prodCode = platformmap_get_prodCodeRegVal(serial.product, serial.revision);
    }

    if (m_pmu) {
        m_pmu->setGateway(nullptr);
        delete m_pmu;
    }
    m_pmu = new PMU_Remote(sn, 0);
    m_pmu->m_EEprodCode = prodCode;
    // The kind flags read below follow from the product code, so this comes after the assignment.
    m_pmu->prodCodeWasUpdated();

    const bool adapter = isAdapterKind(m_pmu);
    m_ui->snEntry_kxaChildren_label->setVisible(adapter && !m_pmu->m_isDaliKind15);
    m_ui->snEntry_kxaChildren_comboBox->setVisible(adapter && !m_pmu->m_isDaliKind15);
    // The expected count is proposed only while the box is at 0, so a count the user has picked
    // survives the next keystroke.
    if (adapter && m_ui->snEntry_kxaChildren_comboBox->currentIndex() == 0)
        m_ui->snEntry_kxaChildren_comboBox->setCurrentIndex(m_pmu->m_expectedDaliChildCount);
    // The choice depends on the serial in m_pmu, so the new record has to exist by now.
    if (m_pmu->m_isKXAV) {
        chooseFixtureCharForKXA();
        m_ui->snEntry_fixtureCharacterization_label->show();
        m_ui->snEntry_fixtureCharacterizationValue_label->show();
    }

    const bool nameOk = m_replaceMode || (!name.isEmpty() && pmuNameIsUnique(name));

    // A serial the replaced fixture carries is its own; a faulty first-family
    // serial counts only against fixtures of its own product.
    const auto serialFree = [&](bool sameProductOnly) {
        // Without this, typing the replaced fixture's own serial would be reported as a duplicate
        // of itself.
        if (m_replaceMode && m_replacedPMU && m_replacedPMU->m_EEsn == sn)
            return true;
        for (const PMU* p : std::as_const(m_model->m_pmus))
            if (p->m_EEsn == sn && (!sameProductOnly || p->m_EEprodCode == prodCode))
                return false;
        return true;
    };
    bool free = serialFree(false);
    // Second, narrower pass. If the map has this serial under another product code and the serial
    // is of the faulty kind, the first pass says taken and this one says free.
    if (!free && PMU::isBadWQLSerial(sn, prodCode))
        free = serialFree(true);

    QComboBox* zones = m_ui->snEntry_fixtureZone_comboBox;
    if (zones->currentIndex() == 0)
        m_ui->snEntry_status_label->setText(tr("You must select a Zone for this fixture"));
    if (!snText.isEmpty() && sn != 0)
        m_ui->snEntry_snExists_label->setVisible(!free);
    m_ui->snEntry_nameExists_label->setVisible(!name.isEmpty() && !nameOk);

    // Index 0 is the prompt and 1 the separator, so a real zone starts at 2.
    const bool ready = zones->currentIndex() >= 2 && nameOk;
    if (ready && m_programLaterUsed)
        later->setDefault(true);
    // Serial 0 skips the duplicate test, so several fixtures without a serial can be in the map at
    // once.
    later->setEnabled(ready && (free || sn == 0));
}

// Shows the characterization's name and keeps its uuid as a property of the label, where
// addPMURemote reads it back. If none matches, a null uuid replaces whatever an earlier call left
// there.
void AddFixturesDialog::chooseFixtureCharForKXA()
{
    QLabel* label = m_ui->snEntry_fixtureCharacterizationValue_label;
    const QUuid uuid(QLatin1String(m_pmu && m_pmu->m_EEsn < kFirstKxavHSerial ? kKxavCharacterization
                                                                             : kKxavHCharacterization));
    for (const FixtureCharacterization* fc : std::as_const(m_fixtureCharacterizations)) {
        if (fc->m_uuid == uuid) {
            label->setText(fc->m_name);
            label->setProperty("uuid", uuid);
            return;
        }
    }
    label->setText(tr("Not found: bug"));
    label->setProperty("uuid", QUuid());
}

// Builds a new record and leaves it to addPMURemote to read serial, name, zone and network from
// the form again; m_pmu is not used. The record belongs to this method until that call succeeds.
void AddFixturesDialog::snEntry_page_finish_program_later()
{
    m_programLaterUsed = true;
    m_fixtureName = m_ui->snEntry_fixtureName_lineEdit->text().trimmed();

    auto* record = new PMU_Remote();
    if (m_replaceMode && m_replacedPMU) {
        // The new fixture takes the old one's place and flags; its description says which serial
        // it replaced and when.
        record->setPosition(m_replacedPMU->position());
        record->m_flags = m_replacedPMU->m_flags;
        const QDateTime now = KXClock::current()->currentDateTime();
        const QString oldSn = QStringLiteral("%1").arg(m_replacedPMU->m_EEsn, 8, 16, QLatin1Char('0')).toUpper();
        record->m_description = tr("Replaced %1 on %2 at %3")
                                    .arg(oldSn, now.date().toString(), now.time().toString(QStringLiteral("HH:mm ap")));
        disableDaylight(record);
    } else {
        m_mainWindow.getCrosshairPos(m_defaultXY);
        record->setPosition(m_defaultXY);
    }
    if (MapItem* item = record->mapItem())
        item->lastPos = item->pos();

    // With programLater set, addPMURemote does not refuse a duplicate serial. That is left to
    // snEntry_page_checkSN, which keeps the button disabled for one.
    if (!addPMURemote(record, false, true)) {
        delete record;
        return;
    }
    // Moves on only after a successful add, so a refused fixture does not use up a position.
    m_mainWindow.moveToNextCrosshairPos(m_defaultXY, 1);
    sharedLater_page_start();
}

// Comes after the record is in the map. In replace mode it also sets m_replaced, which records
// that the replacement has been made.
void AddFixturesDialog::sharedLater_page_start()
{
    m_ui->sharedLater_addAnother_pushButton->setDefault(true);
    if (m_replaceMode) {
        m_ui->sharedLater_title_label->setText(tr("The new fixture has replaced the old one in the map."));
        m_replaced = true;
    } else {
        m_ui->sharedLater_title_label->setText(tr("The new fixture has been added to the map."));
    }
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::SharedLater);
}
