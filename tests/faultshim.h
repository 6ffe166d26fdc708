#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

/// In the child that runWithFault() started: where its answer goes; empty in the test itself.
inline QString faultChildResult()
{
    return qEnvironmentVariable("HKFAULT_CHILD");
}

inline void reportToParent(const QString &text)
{
    QFile file(faultChildResult());
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

/// The folder the parent named, in the child.
inline QString faultFolder()
{
    return qEnvironmentVariable("HKFAULT_DIR");
}

#ifdef Q_OS_LINUX

#include <sys/stat.h>
#include <unistd.h>

/// Runs the current test function's current row again in a child process of
/// this test, with environment and, where given, under command (the child's
/// program and arguments are appended to it). The row sees that it is the
/// child through faultChildResult(), finds folder through faultFolder(), and
/// hands back one text with reportToParent(). Returns that text, or why the
/// child gave none; *exitCode (when given) is the child's exit code.
inline QString runRowAgain(QProcessEnvironment environment, const QString &folder, const QStringList &command = {},
                           int *exitCode = nullptr)
{
    QTemporaryDir channel;
    const QString result = channel.filePath("result");
    environment.insert("HKFAULT_DIR", QDir(folder).canonicalPath());
    environment.insert("HKFAULT_CHILD", result);
    QStringList arguments = command;
    arguments << QCoreApplication::applicationFilePath()
              << QString::fromLatin1(QTest::currentTestFunction()) + ':' + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(arguments.takeFirst(), arguments);
    if (!child.waitForFinished(60000))
        return QStringLiteral("the child did not finish: ") + QString::fromLocal8Bit(child.readAll());
    if (exitCode)
        *exitCode = child.exitCode();
    QFile file(result);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the child gave nothing back: ") + QString::fromLocal8Bit(child.readAll());
    return QString::fromUtf8(file.readAll());
}

/// Runs the current row again as runRowAgain() does, with faultshim.cpp
/// preloaded, so that fault (write, full, fsync, close, grow, denied, slow)
/// strikes the files in folder. extra adds variables to the child's environment.
inline QString runWithFault(const QString &fault, const QString &folder, const QStringList &extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // By name, found through the library path: the loader splits LD_PRELOAD
    // at spaces, and the build may lie in a folder whose name has some.
    const QFileInfo shim(HK_FAULT_SHIM);
    environment.insert("LD_PRELOAD", shim.fileName());
    const QString libraryPath = environment.value("LD_LIBRARY_PATH");
    environment.insert("LD_LIBRARY_PATH", libraryPath.isEmpty() ? shim.path() : shim.path() + ':' + libraryPath);
    environment.insert("HKFAULT", fault);
    // With the sanitizers' runtime loaded after the shim.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    for (const QString &variable : extra)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    return runRowAgain(environment, folder);
}

/// Runs the current row again as runRowAgain() does, with folder read-only:
/// for root, who may write anywhere, through a read-only bind mount in a mount
/// namespace of the child's own; for anyone else by taking the folder's write
/// permission away. "skip: " and the reason where neither can be done (a
/// container may refuse the namespace or the mount).
inline QString runWithFolderReadOnly(const QString &folder)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (geteuid() != 0) {
        const QFile::Permissions before = QFile::permissions(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const QString answer = runRowAgain(environment, folder);
        QFile::setPermissions(folder, before);
        return answer;
    }
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start("unshare", {"--mount", "--propagation", "private", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(probe.readAll()).trimmed();
        return "skip: no mount namespace here: " + (output.isEmpty() ? probe.errorString() : output);
    }
    int exitCode = 0;
    const QString answer
        = runRowAgain(environment, folder,
                      {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                       "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" || exit 77; shift; exec \"$@\"",
                       QDir(folder).canonicalPath(), "--"},
                      &exitCode);
    return exitCode == 77 ? QStringLiteral("skip: a read-only bind mount cannot be made here") : answer;
}

/// Runs the current row again as runWithFault() does, with no fault but under
/// the usual mask 022, and gives each file the child created in folder as
/// "<permission bits in octal> <path>", the bits as they were at creation.
inline QString runWatchingCreation(const QString &folder, QStringList *created)
{
    const mode_t mask = umask(022);
    QTemporaryDir channel;
    const QString log = channel.filePath("created");
    const QString answer = runWithFault("none", folder, {"HKFAULT_LOG=" + log});
    umask(mask);
    QFile file(log);
    if (file.open(QIODevice::ReadOnly))
        *created = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return answer;
}

#endif
