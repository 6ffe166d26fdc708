#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>

class QWidget;

/// One window per program folder. The first start on a folder holds a lock
/// file beside the data file for as long as it runs and listens on a local
/// socket named after the folder's identity; a later start on the same folder
/// asks the running one through that socket to bring its window to the front,
/// and ends. The socket is the guard that always holds: a folder where no lock
/// can be made (one that cannot be written) still gets one window.
///
/// A lock is stale, and taken over, when its holder has ended, when it names
/// this very process (a process id used again: a container, Wine) or when its
/// content cannot be read. A lock whose holder lives but does not answer is
/// never taken without asking the user, however old it is.
class SingleInstance : public QObject
{
public:
    enum class Outcome {
        First,      ///< this process holds the folder and shows the form
        HandedOver, ///< the running window was asked to come forward
        Unanswered, ///< a window may hold the folder but did not answer: takeOver() or quit
        Quit,       ///< the user chose to quit at that question
        Refused,    ///< something other than a file lies where the lock goes
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);

    /// Takes the folder or hands over to the process that holds it, trying
    /// for up to patienceMs; on Refused, *error says why in a sentence for the user.
    Outcome claim(QString *error, int patienceMs = 3000);

    /// After Unanswered: takes the lock from its holder where the system lets
    /// it (on Windows a running holder keeps it) and listens in its place.
    void takeOver();

    /// For main: claim, and where that is unanswered the question whether to
    /// open anyway; where it is refused a box that names the folder.
    Outcome claimOrExplain(int patienceMs = 3000);

    /// Brings window to the front whenever a later start asks for it.
    void raiseOnRequest(QWidget *window);

    /// Lets go of the lock and the socket before the process ends.
    void release();

    bool holdsLock() const { return m_lock.isLocked(); }
    bool isListening() const { return m_server.isListening(); }

    /// The local socket's full name for folder: the same for every path that
    /// reaches the folder (a symbolic link, a bind mount; on Windows another
    /// letter case or drive letter), and for every start of this user whatever
    /// its environment. Empty when the folder cannot be looked at or, on Unix,
    /// the private folder of the sockets cannot be made safe.
    static QString serverName(const QString &folder);

    static QString lockFileName();

private:
    enum class Listen { Listening, Answered, Failed };

    bool lockIsStale() const;
    Listen listenOrHandOver();
    bool askHolderToRaise();
    void raiseWindow();

    QString m_folder;
    QString m_name;
    QString m_lockPath;
    QLockFile m_lock;
    QLocalServer m_server;
    QPointer<QWidget> m_window;
};
