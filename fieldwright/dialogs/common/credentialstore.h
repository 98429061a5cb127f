#pragma once
// Secrets of the program (the update service's token) in the platform's
// credential store, behind one layer that tests replace.

#include <QString>
#include <optional>

class CredentialStore
{
public:
    virtual ~CredentialStore();
    // The secret stored under key; empty when there is none or the store failed.
    virtual std::optional<QString> read(const QString& key) = 0;
    // True when stored.
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual bool remove(const QString& key) = 0;

    static CredentialStore& instance();
    // Installs a store (not owned); null puts the platform's back.
    static void install(CredentialStore* store);

    // The update service's token. A copy that an older installation left in the
    // settings file moves into the store and leaves the file.
    static QString updateToken();
};
