#include "credentialstore.h"

#include <QEventLoop>
#include <QSettings>
#include <qt6keychain/keychain.h>

#include "kxdebug.h"

namespace {

const QString kService = QStringLiteral("Fieldwright");

// The platform's store through qtkeychain; each call waits for its job.
class KeychainStore : public CredentialStore
{
public:
    std::optional<QString> read(const QString& key) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        if (job.error() != QKeychain::NoError)
            return std::nullopt;
        return job.textData();
    }
    bool write(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(secret);
        run(job);
        return job.error() == QKeychain::NoError;
    }
    bool remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(key);
        run(job);
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }

private:
    static void run(QKeychain::Job& job)
    {
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }
};

CredentialStore* s_installed = nullptr;

}  // namespace

CredentialStore::~CredentialStore() = default;

CredentialStore& CredentialStore::instance()
{
    static KeychainStore keychain;
    return s_installed ? *s_installed : keychain;
}

void CredentialStore::install(CredentialStore* store)
{
    s_installed = store;
}

QString CredentialStore::updateToken()
{
    static const QString key = QStringLiteral("updateToken");
    QSettings settings;
    if (settings.contains(key)) {
        const QString old = settings.value(key).toString();
        if (old.isEmpty() || instance().write(key, old))
            settings.remove(key);
        else
            KXDebug(1, "QString CredentialStore::updateToken()") << "Unable to move the update token into the credential store";
        if (!old.isEmpty())
            return old;
    }
    return instance().read(key).value_or(QString());
}
