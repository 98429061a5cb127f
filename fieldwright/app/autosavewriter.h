// Writes the autosave copies on a thread of its own, from the bytes the main
// window takes of the map, so that the window does not wait on the disk.

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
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
    // Returns once every copy handed over is written or failed; failures
    // not yet told are told now.
    void finish();

signals:
    // A copy that could not be written, with the file system's cause.
    void writeFailed(const QString& path, const QString& cause);

private:
    struct Copy
    {
        QString path;
        QByteArray bytes;
        bool ownerOnly = false;
    };
    struct Failure
    {
        QString path;
        QString cause;
    };
    void run();
    void tellFailures();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Copy> m_queue;
    std::deque<Failure> m_failures;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
