#pragma once
// The support-mode password, kept only as a salted PBKDF2 hash: the setting
// `kxspw` when present, else the hash the build configuration supplies.

#include <QByteArray>
#include <QString>

namespace SupportPassword {

// "pbkdf2-sha256:<iterations>:<salt hex>:<key hex>".
QString hash(const QString& password, const QByteArray& salt, int iterations = 20000);
// A fresh random salt.
QString hash(const QString& password);
// True when the entry gives the stored hash; never for an empty or malformed hash.
bool matches(const QString& storedHash, const QString& entry);
// The expected hash: setting `kxspw`, else the built-in default.
QString expected();

}  // namespace SupportPassword
