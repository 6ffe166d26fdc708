/*
 * Saves and removes drafts on one worker thread, so that callers do not wait for the disk. write()
 * and remove() queue a job, run() takes jobs in order, and report() sends each write's outcome
 * back to this object's thread as written(). The mutex guards jobs, busy and stopping; the one
 * condition, changed, tells the worker of new work and finish() of work done.
 */
#include "storage/draftwriter.h"

#include "diskfile.h"
#include "platform.h"
#include "storage/datafile.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

DraftWriter::DraftWriter(QObject *parent)
    : QObject(parent)
    , worker(QThread::create([this] { run(); }))
{
    // Started in the body, when every member that run() uses has been constructed.
    worker->start();
}

DraftWriter::~DraftWriter()
{
    {
        const QMutexLocker lock(&mutex);
        stopping = true;
    }
    changed.wakeAll();
    // Waits without the mutex, which the worker needs to end. Jobs still queued are carried out
    // first, as run() returns only on an empty queue.
    worker->wait();
}

void DraftWriter::write(const QString &path, const QByteArray &bytes)
{
    add({path, bytes, false});
}

void DraftWriter::remove(const QString &path)
{
    add({path, {}, true});
}

void DraftWriter::finish()
{
    const QMutexLocker lock(&mutex);
    // busy covers the job already taken from the queue but not yet on the disk.
    while (!jobs.isEmpty() || busy)
        changed.wait(&mutex);
}

void DraftWriter::add(Job job)
{
    {
        const QMutexLocker lock(&mutex);
        // Only the newest job for a path waits: with A1 and B queued, adding A2 leaves B, A2. A
        // remove() thus also cancels a waiting write, but not one under way.
        jobs.erase(
            std::remove_if(jobs.begin(), jobs.end(), [&](const Job &waiting) { return waiting.path == job.path; }),
            jobs.end());
        jobs.enqueue(std::move(job));
    }
    // wakeAll, because finish() may wait on the same condition and a single wake could go to it
    // instead of the worker.
    changed.wakeAll();
}

void DraftWriter::run()
{
    // A signal to end is the window's thread's to handle, not this one's.
    holdEndSignalsInThisThread(true);
    QMutexLocker lock(&mutex);
    for (;;) {
        while (!stopping && jobs.isEmpty())
            changed.wait(&mutex);
        if (jobs.isEmpty())
            return;
        const Job job = jobs.dequeue();
        // Set under the same lock as the dequeue, or finish() could see an empty queue and an idle
        // worker too early.
        busy = true;
        lock.unlock();

        if (job.remove) {
            // A link or folder at the path is left alone, and a removal reports nothing, even when
            // it fails.
            if (pathKind(job.path) == PathKind::File)
                QFile::remove(job.path);
        } else {
            // The check is the user's notice, not the guard: what is put
            // there after it is replaced by the rename, never written through.
            QString trouble = draftPathTrouble(job.path);
            QString error;
            WriteFailure failure = WriteFailure::Other;
            if (trouble.isEmpty() && !writeDataFile(job.path, job.bytes, &error, &failure)) {
                trouble = error;
                if (const QString advice = writeFailureAdvice(failure); !advice.isEmpty())
                    trouble += QLatin1Char('\n') + advice;
            }
            // Reported after a success too, with trouble empty, so a receiver can tell that saving
            // works again.
            report(job.path, trouble);
        }

        lock.relock();
        busy = false;
        changed.wakeAll();
    }
}

void DraftWriter::report(const QString &path, const QString &trouble)
{
    // Delivered after the writer is gone, the call is dropped with the object.
    QMetaObject::invokeMethod(
        this, [this, path, trouble] { emit written(path, trouble); }, Qt::QueuedConnection);
}

QString draftPathTrouble(const QString &path)
{
    QString what;
    switch (pathKind(path)) {
    case PathKind::Missing:
    case PathKind::File:
        // Empty means nothing is in the way: a missing file is created, a plain one replaced.
        return {};
    case PathKind::Link:
        what = QStringLiteral("这是一个链接，不是普通文件；草稿不会写进它指向的文件。\n"
                              "This is a link, not a plain file; the draft is not written through it.");
        break;
    case PathKind::Folder:
        what = QStringLiteral("这是一个文件夹，不是文件。\nThis is a folder, not a file.");
        break;
    case PathKind::Other:
        what = QStringLiteral("这不是普通文件（可能是管道或设备）。\nThis is not a plain file (a pipe or a device).");
        break;
    }
    return QStringLiteral("草稿的位置上有别的东西：%1\n%2").arg(QDir::toNativeSeparators(path), what);
}
