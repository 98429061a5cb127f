#pragma once
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pt7pb.pb.h"

// A simulated Portal7 gateway answering frames on a pseudo-terminal.
class Portal7Peer
{
public:
    enum class Fault {
        None,
        Silence,        // reads requests, never answers
        WrongSequence,  // file replies carry the next sequence number
        SplitWrites,    // replies go out a few bytes at a time
        NoPayload,      // OK replies without their payload
        TrailingBytes,  // junk after the end marker of every reply
        AnswerLate,     // the next reply goes out just ahead of the one after it
        AnswerTwice,    // every reply goes out again just ahead of the next one
    };

    // Makes the pty and a link to it named name in dir.
    explicit Portal7Peer(const std::filesystem::path& dir, const std::string& name = "tty.usbmodem1101");
    ~Portal7Peer();
    Portal7Peer(const Portal7Peer&) = delete;
    Portal7Peer& operator=(const Portal7Peer&) = delete;

    std::filesystem::path devicePath() const { return m_link; }

    void setStatus(const pt7pb::STATUS& s);
    void setConfig(const pt7pb::CONFIG& c);
    void setFault(Fault f);
    // Response code of every reply; -1 leaves it out.
    void setResponseCode(std::optional<int> code);
    void setDownloadChunk(size_t bytes);
    void putFile(const std::string& name, const std::string& data);
    void setCertificate(const std::string& der);
    // Before each reply: this many bytes without an end marker, then one.
    void setFloodBeforeReply(size_t bytes);
    // Answers this many more requests, then none; nullopt answers all.
    void setRepliesLeft(std::optional<size_t> n);
    // Writes reply now, unasked: a reply that came after its command gave up.
    void sendUnasked(const pt7pb::USBFRAME& reply);

    pt7pb::CONFIG config() const;
    std::optional<pt7pb::CONFIG> lastSetConfig() const;
    std::optional<std::string> file(const std::string& name) const;
    std::string certificate() const;
    std::string updatedApp() const;
    std::vector<int> operations() const;
    // Unstuffed bodies of the requests received, in order.
    std::vector<std::string> requests() const;

private:
    void run();
    void handle(const std::string& body);
    pt7pb::USBFRAME answer(const pt7pb::USBFRAME& req);
    void send(pt7pb::USBFRAME reply);
    void flood(size_t bytes);
    std::string issue(const pt7pb::GENCERT& gen, std::string& digest);

    int m_master = -1;
    int m_slaveHold = -1;
    std::filesystem::path m_link;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    pt7pb::STATUS m_status;
    pt7pb::CONFIG m_config;
    std::optional<pt7pb::CONFIG> m_lastSet;
    Fault m_fault = Fault::None;
    std::optional<int> m_code = 1;
    size_t m_chunk = 2048;
    size_t m_flood = 0;
    std::optional<size_t> m_repliesLeft;
    bool m_holdNext = false;
    std::string m_held;
    std::map<std::string, std::string> m_files;
    std::map<std::string, std::string> m_uploads;
    std::string m_cert;
    std::string m_pendingTbs;
    uint32_t m_pendingMagic = 0;
    std::string m_updated;
    std::vector<int> m_ops;
    std::vector<std::string> m_requests;
};
