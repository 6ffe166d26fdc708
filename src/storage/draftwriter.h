#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QWaitCondition>

#include <memory>

class QThread;

/// Writes and removes files on a thread of its own, one at a time in the
/// order they were asked for, so that a slow disk never holds up the thread
/// that asks. A job waiting for its turn gives way to a later one for the
/// same file, so a disk slower than the typing gets only the newest form and
/// nothing older comes after it. Only a regular file, or nothing, at the path
/// is replaced or removed: a link, pipe or device there is left as it is and
/// reported. Should one appear between that check and the write, the write's
/// rename replaces it (AtomicFile): nothing is ever written through a link.
class DraftWriter : public QObject
{
    Q_OBJECT

public:
    explicit DraftWriter(QObject *parent = nullptr);
    /// Finishes what was asked for first.
    ~DraftWriter() override;

    /// Replaces path with bytes as writeDataFile() does.
    void write(const QString &path, const QByteArray &bytes);
    void remove(const QString &path);
    /// Waits until every write and removal asked for so far is done.
    void finish();

signals:
    /// On the thread the writer belongs to, once for each write done or
    /// failed: trouble is empty, or says in both languages what went wrong
    /// and what to do.
    void written(const QString &path, const QString &trouble);

private:
    struct Job
    {
        QString path;
        QByteArray bytes;
        bool remove = false;
    };

    void add(Job job);
    void run();
    void report(const QString &path, const QString &trouble);

    QMutex mutex;
    QWaitCondition changed;
    QQueue<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::unique_ptr<QThread> worker;
};

/// Why path may not be opened or replaced as a draft (a link, a pipe, a
/// device, a folder stands there), naming it; empty for a regular file or nothing.
QString draftPathTrouble(const QString &path);
