// The characterizations the configure pages offer: the map's, the catalogue's
// and the user folder's, no two equal. Every one offered is this dialog's own
// (the map's as copies): a map write pares the map's, so none is held across
// an event.

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "addfixturesdialog.h"
#include "fixturecharacterization.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"

void AddFixturesDialog::deleteReadCharacterizations()
{
    qDeleteAll(m_readCharacterizations);
    m_readCharacterizations.clear();
    m_mapCharacterizationCopies.clear();
}

void AddFixturesDialog::loadFixtureCharacterizations()
{
    m_fixtureCharacterizations.clear();
    // Offered lists are rebuilt from the files each time; the last reading goes.
    deleteReadCharacterizations();
    loadMapFixtureConfigurations();
    loadInternalFixtureConfigurations();
    loadUserFixtureConfigurations();
}

bool AddFixturesDialog::addFixtureCharacterizationIfUnique(FixtureCharacterization* characterization)
{
    for (const FixtureCharacterization* listed : std::as_const(m_fixtureCharacterizations)) {
        if (*listed == *characterization) {
            if (m_readCharacterizations.removeOne(characterization))
                delete characterization;
            return false;
        }
    }
    m_fixtureCharacterizations.append(characterization);
    return true;
}

void AddFixturesDialog::loadMapFixtureConfigurations()
{
    KXDebug(500, "void AddFixturesDialog::loadMapFixtureConfigurations()") << "loadMapFixtureConfigurations";
    if (!m_model)
        return;
    for (const FixtureCharacterization* fc : std::as_const(m_model->m_fixtureCharacterizations)) {
        auto* copy = new FixtureCharacterization;
        copy->copy(*fc);
        m_readCharacterizations.append(copy);
        if (addFixtureCharacterizationIfUnique(copy))
            m_mapCharacterizationCopies.append(copy);
    }
}

void AddFixturesDialog::giveCharacterization(PMU* record, const FixtureCharacterization& chosen)
{
    record->m_fixtureCharacterizationUuid = chosen.m_uuid;
    auto copy = std::make_unique<FixtureCharacterization>();
    copy->copy(chosen);
    // An equal one the map holds already stays, and the copy goes.
    m_model->addFixtureCharacterization(copy.get());
    if (m_model->m_fixtureCharacterizations.contains(copy.get()))
        copy.release();
}

namespace {

// Reads one file's characterizations into owned; what it offers next.
QList<FixtureCharacterization*> readFile(const QString& path, QList<FixtureCharacterization*>& owned)
{
    QList<FixtureCharacterization*> read;
    const bool ok = FixtureCharacterization::fromFile(path, read);
    if (!ok) {
        qDeleteAll(read);
        return {};
    }
    owned.append(read);
    return read;
}

}  // namespace

void AddFixturesDialog::loadInternalFixtureConfigurations()
{
    KXDebug(500, "void AddFixturesDialog::loadInternalFixtureConfigurations()") << "loadInternalFixtureConfigurations";
    const auto read = readFile(FixtureCharacterization::getPathToKxFixtureCharacterizationsFile(), m_readCharacterizations);
    for (FixtureCharacterization* fc : read)
        addFixtureCharacterizationIfUnique(fc);
}

void AddFixturesDialog::loadUserFixtureConfigurations()
{
    KXDebug(500, "void AddFixturesDialog::loadUserFixtureConfigurations()") << "loadUserFixtureConfigurations";
    const QDir folder(FixtureCharacterization::getPathToUserFixtureConfigurations());
    if (!folder.exists())
        return;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const auto read = readFile(folder.path() + QLatin1Char('/') + entry.fileName(), m_readCharacterizations);
        for (FixtureCharacterization* fc : read)
            addFixtureCharacterizationIfUnique(fc);
    }
}
