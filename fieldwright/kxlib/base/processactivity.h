#pragma once
// Process activities that keep the system from throttling the application;
// on this platform they are counted only, so that their pairing can be checked.

#include <QString>

#include <memory>

class ProcessActivity
{
public:
    // Token of one begun activity; the activity lasts while a copy of the token lives.
    using Token = std::shared_ptr<void>;

    static constexpr unsigned long long UserInitiated = 0x00FFFFFFULL;

    static Token beginActivity(unsigned long long options, const QString& reason);
    static void endActivity(Token& token);
    // Activities in force in this process.
    static int activeCount();
};
