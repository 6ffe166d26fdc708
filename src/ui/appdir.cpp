#include "ui/appdir.h"

#include <QDir>

namespace {

bool isAbsolute(const QString &path, HostSystem system)
{
    if (system == HostSystem::Windows)
        return path.startsWith(QLatin1String("//"))
               || (path.size() >= 3 && path[0].isLetter() && path[1] == ':' && path[2] == '/');
    return path.startsWith('/');
}

// The drive ("C:") or share ("//server/share") a Windows path lies on.
QString rootOf(const QString &path)
{
    if (!path.startsWith(QLatin1String("//")))
        return path.left(2);
    const int share = path.indexOf('/', 2);
    const int end = share < 0 ? -1 : path.indexOf('/', share + 1);
    return end < 0 ? path : path.left(end);
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash <= 0)
        return path.left(1);
    // A drive root keeps its slash: "C:/app.exe" lies in "C:/".
    if (slash == 2 && path[1] == ':')
        return path.left(3);
    return path.left(slash);
}

} // namespace

QString applicationDir(const QString &argv0, const QString &cwd, const QString &reportedExe, HostSystem system)
{
    // QDir's separator handling follows the build host, so normalise by hand
    // to keep the Windows branch testable anywhere.
    auto slashes = [system](QString path) { return system == HostSystem::Windows ? path.replace('\\', '/') : path; };
    const QString program = slashes(argv0);
    if (!program.contains('/') && !(system == HostSystem::Windows && program.contains(':')))
        return folderOf(QDir::cleanPath(slashes(reportedExe)));
    QString absolute = program;
    if (system == HostSystem::Windows && program.startsWith('/') && !isAbsolute(program, system))
        absolute = rootOf(slashes(cwd)) + program; // "\Apps\x.exe" lies on the working folder's drive
    else if (!isAbsolute(program, system))
        absolute = slashes(cwd) + '/' + program;
    // A share's leading "//" would be cleaned to one slash off Windows.
    if (system == HostSystem::Windows && absolute.startsWith(QLatin1String("//")))
        return '/' + folderOf(QDir::cleanPath(absolute.mid(1)));
    return folderOf(QDir::cleanPath(absolute));
}
