#pragma once
// A credential store in memory, installed for as long as it lives.

#include <QHash>
#include <QString>

#include "credentialstore.h"

namespace fwtest {

class MemoryCredentialStore : public CredentialStore
{
public:
    MemoryCredentialStore() { install(this); }
    ~MemoryCredentialStore() override { install(nullptr); }
    MemoryCredentialStore(const MemoryCredentialStore&) = delete;
    MemoryCredentialStore& operator=(const MemoryCredentialStore&) = delete;

    std::optional<QString> read(const QString& key) override
    {
        if (failing || !secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& secret) override
    {
        if (failing)
            return false;
        secrets.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override
    {
        if (failing)
            return false;
        secrets.remove(key);
        return true;
    }

    QHash<QString, QString> secrets;
    // Every call fails, as a locked or missing platform store does.
    bool failing = false;
};

}  // namespace fwtest
