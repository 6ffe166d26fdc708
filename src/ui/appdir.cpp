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
    const QString absolute = isAbsolute(program, system) ? program : slashes(cwd) + '/' + program;
    return folderOf(QDir::cleanPath(absolute));
}
