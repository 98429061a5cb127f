#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/clientlogger.h"
#include "client/clock.h"
#include "client/records.h"
#include "fakebackend.h"
#include "client/user.h"

namespace clienttest {

// A clock the test sets by hand.
class ManualClock : public solvane::client::Clock
{
public:
    explicit ManualClock(int64_t unixSeconds) : m_now(std::chrono::seconds(unixSeconds)) {}
    std::chrono::system_clock::time_point now() const override { return m_now; }
    void set(int64_t unixSeconds) { m_now = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds)); }

private:
    std::chrono::system_clock::time_point m_now;
};

// Collects the client logger's lines while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        solvane::client::ClientLogger::instance().setSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogCapture() { solvane::client::ClientLogger::instance().setSink({}); }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }
    std::string all() const
    {
        std::string out;
        for (const auto& l : lines())
            out += l + "\n";
        return out;
    }
    std::vector<nlohmann::json> entries() const
    {
        std::vector<nlohmann::json> out;
        for (const auto& l : lines())
            out.push_back(nlohmann::json::parse(l));
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

constexpr int64_t kNow = 1'800'000'000;

// A started fake backend that accepts logins, and a user client against it.
struct Backend
{
    fwpeer::FakeBackend peer;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
    LogCapture logs;

    Backend()
    {
        peer.start();
        peer.acceptLogins("tok-123", kNow + 3600);
    }
    std::unique_ptr<solvane::client::Client> userClient(const std::string& base = {})
    {
        return solvane::client::Client::NewClient(
            base.empty() ? peer.url() : base, {},
            std::make_unique<solvane::client::User>("acme", "ann@example.com", "s3cret pw", clock));
    }
};

}  // namespace clienttest
