#pragma once

#include "platform.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>

class QWidget;

/// One window per program folder. The first start on a folder holds a lock
/// file beside the data file for as long as it runs and listens on a local
/// socket named after the folder; a later start on the same folder finds the
/// lock taken, asks the running one through that socket to bring its window to
/// the front, and ends. A lock left by a process that was killed is taken over.
class SingleInstance : public QObject
{
public:
    enum class Outcome {
        First,      ///< this process holds the folder and shows the form
        HandedOver, ///< the running window was asked to come forward
        Failed,     ///< neither: the lock could not be taken nor its holder reached
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);

    /// Takes the folder or hands over to the process that holds it, trying
    /// for up to patienceMs; on Failed, *error says why in a sentence for the user.
    Outcome claim(QString *error, int patienceMs = 3000);

    /// For main: claim, and where that fails a box that names the folder.
    Outcome claimOrExplain();

    /// Brings window to the front whenever a later start asks for it.
    void raiseOnRequest(QWidget *window);

    /// The local socket's name for folder: the same for every spelling of the
    /// folder's path and safe as a pipe or socket name on every system.
    static QString serverName(const QString &folder, HostSystem system = hostSystem());

    static QString lockFileName();

private:
    bool listen();
    bool askHolderToRaise();
    void raiseWindow();

    QString m_folder;
    QLockFile m_lock;
    QLocalServer m_server;
    QPointer<QWidget> m_window;
};
