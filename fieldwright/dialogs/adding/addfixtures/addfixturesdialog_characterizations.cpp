// The characterizations the configure pages offer: the map's, the catalogue's
// and the user folder's, no two equal. The map's stay the map's; those read
// from files are this dialog's.

#include <QDir>
#include <QFileInfo>

#include "addfixturesdialog.h"
#include "fixturecharacterization.h"
#include "kxdebug.h"
#include "rvmodel.h"

void AddFixturesDialog::deleteReadCharacterizations()
{
    qDeleteAll(m_readCharacterizations);
    m_readCharacterizations.clear();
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
    for (FixtureCharacterization* fc : std::as_const(m_model->m_fixtureCharacterizations))
        addFixtureCharacterizationIfUnique(fc);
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
