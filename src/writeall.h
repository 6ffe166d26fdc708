#pragma once

#include <QByteArray>
#include <QIODevice>

/// Writes all of bytes to device, which for a file should be open Unbuffered.
/// A write that a full disk cuts short returns what it did write and no
/// reason; the next one gets nothing written and leaves the system's reason
/// in device->errorString(). False when the bytes did not all go.
inline bool writeAll(QIODevice *device, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = device->write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
