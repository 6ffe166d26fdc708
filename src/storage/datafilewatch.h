#pragma once

#include <QByteArray>
#include <QString>

/// What one window last read or wrote of its data file, so that a submit can
/// tell whether someone else (another window, another program, a restored
/// backup) has replaced the file since.
class DataFileWatch
{
public:
    enum class Change {
        None,      ///< no file, or the file this window last read or wrote
        Elsewhere, ///< the file differs from what this window last read or wrote
        Unread,    ///< the file's content never reached the form: its load failed
    };

    /// This window read or wrote bytes as the whole file.
    void remember(const QByteArray &bytes);
    /// There was no file to read.
    void rememberNoFile();
    /// Reading or parsing the file failed.
    void rememberUnread();

    /// How the file at path stands against what was remembered. Reads the
    /// file; a file that cannot be read at all counts as changed.
    Change changeSince(const QString &path) const;

private:
    enum class Known { NoFile, Bytes, Unread };
    Known known = Known::NoFile;
    QByteArray digest;
};
