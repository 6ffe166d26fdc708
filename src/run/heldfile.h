#pragma once

#include <QString>

/// A file held through an open handle for as long as this object holds it:
/// the sign that one run of the program owns something (a folder's data, the
/// name of its socket). It rests on what the system does with an open file,
/// not on what the file says:
/// - Unix: an flock() lock belongs to the open file and ends with the process
///   however it ends (SIGKILL too); a stopped or hung process keeps it. A file
///   that nobody has locked is free, whatever process id it names, so a
///   killed run's file is taken over in place and nothing deletes it.
/// - Windows: the file is open without sharing writes or deletion; the system
///   refuses every other opening for writing and every deletion until the
///   handle is closed (Qt's QLockFile opens its file so too).
/// A file that names another machine counts as held: a folder shared over the
/// network may not carry the lock between machines.
///
/// Nobody deletes a held file. Its holder deletes it at release, and only
/// while the path still names the very file it holds (on Unix the same
/// identity, checked while it is still locked; on Windows nothing can take
/// its place while the handle is open, and a start that opened it since
/// keeps the deletion out), so a file put in its place stays.
class HeldFile
{
public:
    enum class State {
        Held,          ///< this object holds the file now
        HeldElsewhere, ///< another run holds it
        Unavailable,   ///< it cannot be made or opened (a folder that cannot be written, not a file)
    };

    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    /// Tries once, without waiting; writes this process's id, name and host into the file.
    State tryHold();
    bool isHeld() const;
    /// Deletes the file if it is still the one held, and lets go of it.
    void release();

    const QString &path() const { return m_path; }

private:
    QString m_path;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
