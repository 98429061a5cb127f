// Writes the autosave copies on a thread of its own, from what the main
// window takes of the map, so that the window waits neither on the disk nor
// on the writing out of the map's text.

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class AutoSaveWriter : public QObject
{
    Q_OBJECT

public:
    explicit AutoSaveWriter(QObject* parent = nullptr);
    // Writes what was handed over first.
    ~AutoSaveWriter() override;

    // Hands a copy over; one for the same path not yet begun gives way to it.
    void write(const QString& path, const QByteArray& bytes, bool ownerOnly);
    // The same for the bytes the function gives, made on the writer's thread.
    void write(const QString& path, std::function<QByteArray()> bytes, bool ownerOnly);
    // Returns once every copy handed over is written or failed; failures
    // not yet told are told now.
    void finish();
    // Failures from now on are told afresh: the map they were about has gone
    // or is saved.
    void forgetFailures();

signals:
    // A copy that could not be written, with the file system's cause; of
    // failures in a row, the first and each at another path or for another cause.
    void writeFailed(const QString& path, const QString& cause);
    // A copy written after failures told.
    void writtenAgain();

private:
    struct Copy
    {
        QString path;
        std::function<QByteArray()> bytes;
        bool ownerOnly = false;
    };
    struct Failure
    {
        QString path;
        QString cause;
        bool operator==(const Failure&) const = default;
    };
    // What is told: a failure, or (written) a copy written after one.
    struct Outcome
    {
        Failure failure;
        bool written = false;
    };
    void run();
    void tellFailures();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Copy> m_queue;
    std::deque<Outcome> m_outcomes;
    bool m_busy = false;
    std::optional<Failure> m_told;  // the last failure told since a copy was written
    bool m_stop = false;
    std::thread m_thread;
};
