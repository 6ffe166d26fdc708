#pragma once

#include "run/heldfile.h"

#include <QLocalServer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

/// One window per program folder and user. Promises:
/// - Two starts of one user on one folder never both own it: the first holds
///   the socket's name and listens; a later one asks it to come forward and
///   ends, within a few milliseconds when it answers.
/// - A start always ends in a window or a question: a holder that does not
///   answer within the patience (hung, stopped) gets the question, whatever
///   state its socket is in.
/// - A window opened anyway takes nothing from the other (not its lock, not
///   its socket) and owns the folder once the other lets go.
/// - The lock file beside the data file keeps out other users and machines
///   on a shared folder; something other than a file where it goes is left
///   as it is, and the socket alone guards.
///
/// What that rests on:
/// - The socket's name is owned through a HeldFile (on Windows a named mutex
///   of the session) in a folder that the program makes owner-only and checks
///   through an open handle: XDG_RUNTIME_DIR, else the user's cache folder in
///   the home folder, never a shared temporary folder where another user
///   could make the name first.
/// - QLocalServer::listen() with an access option binds under a temporary
///   name and renames it over the name, taking a live server's socket away
///   without an error; so on Unix it listens with no option, in that private
///   folder, and only the owner of the name removes a socket left there. On
///   Windows a second server of one pipe name listens beside the first, which
///   the name's owner alone prevents as well.
/// - An answer on the socket, not the mere connection, shows a live holder:
///   a stopped process's socket still accepts connections.
class InstanceGuard : public QObject
{
public:
    enum class Outcome {
        First,      ///< this run owns the folder and shows the form
        HandedOver, ///< the window that owns it was asked to come forward
        Unanswered, ///< another run may own it but did not answer: openAnyway() or quit
    };

    explicit InstanceGuard(const QString &folder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    /// Takes the folder or hands over to the run that owns it, trying for up to patienceMs.
    Outcome claim(int patienceMs = 3000);

    /// After Unanswered: a window beside the other. It owns nothing now and
    /// takes the socket and the lock once the other run has let them go. For
    /// its whole run it holds a name of its own beside the socket's, the sign
    /// that its draft is in use.
    void openAnyway();
    /// Whether this run was opened anyway beside another.
    bool opensBeside() const { return m_beside; }
    /// Whether a window opened anyway still runs, beside this one or alone:
    /// its draft is its own until it ends.
    bool openedAnywayRuns();

    /// Why the lock beside the data file cannot guard the folder (something
    /// other than a file lies where it goes), naming it in both languages;
    /// empty when it can.
    QString lockPlaceTrouble() const;

    /// Called whenever a later start asks this run to come forward.
    void onRaiseRequest(std::function<void()> raise) { m_raise = std::move(raise); }

    /// Lets go of the socket and the lock, each removed only while it is still this run's own.
    void release();

    bool holdsLock() const { return m_lock.isHeld(); }
    bool isListening() const { return m_server.isListening(); }

    /// The socket's full name for folder: the same for every path that
    /// reaches the folder (a symbolic link, a bind mount; on Windows another
    /// letter case or drive letter) and for every start of this user. Empty
    /// when the folder cannot be looked at or, on Unix, no private folder for
    /// the socket can be made safe.
    static QString serverName(const QString &folder);
    static QString lockFileName();
    QString lockPath() const { return m_lock.path(); }
    const QString &folder() const { return m_folder; }

private:
    class NameLock;

    /// Owns the name and listens, then holds the lock where it can; false
    /// when another run owns either.
    bool tryOwn();
    bool askHolderToRaise(int waitMs);
    void answer();

    QString m_folder;
    QString m_name;
    std::unique_ptr<NameLock> m_nameLock;
    std::unique_ptr<NameLock> m_besideLock;
    HeldFile m_lock;
    QLocalServer m_server;
    QTimer m_retry;
    bool m_beside = false;
    std::function<void()> m_raise;
};
