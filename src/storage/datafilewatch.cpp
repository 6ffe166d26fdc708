#include "storage/datafilewatch.h"

#include "storage/datafile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

// The content decides: a time stamp misses a change made within its
// resolution, or a backup restored with its old time.
QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

void DataFileWatch::remember(const QByteArray &bytes)
{
    known = Known::Bytes;
    digest = digestOf(bytes);
}

void DataFileWatch::rememberNoFile()
{
    known = Known::NoFile;
    digest.clear();
}

void DataFileWatch::rememberUnread()
{
    known = Known::Unread;
    digest.clear();
}

DataFileWatch::Change DataFileWatch::changeSince(const QString &path) const
{
    // Nothing a submit could destroy: no file (a link to nothing included), or
    // a folder the save cannot replace.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return Change::None;
    if (known == Known::Unread)
        return Change::Unread;
    QByteArray bytes;
    if (known == Known::NoFile || !readDataFile(path, &bytes, nullptr))
        return Change::Elsewhere;
    return digestOf(bytes) == digest ? Change::None : Change::Elsewhere;
}
