/*
 * Turns a configured font name into an ordered list of paths to try. The system and the folders
 * come in as arguments, so the lookup rules for Windows can run on any platform; only
 * systemFontsFolders() depends on the build's own. Files are judged by name and existence and are
 * not opened.
 */
#include "export/fontfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

namespace {

QString foundIn(HostSystem system, const QString &folder, const QString &name)
{
    const QString top = QDir(folder).filePath(name);
    if (QFileInfo(top).isFile() || system == HostSystem::Windows)
        return QFileInfo(top).isFile() ? top : QString();
    // The name acts as a wildcard pattern here, and the first hit in the iterator's own order
    // wins.
    QDirIterator below(folder, {name}, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    return below.hasNext() ? below.next() : QString();
}

} // namespace

QStringList systemFontsFolders()
{
#ifdef Q_OS_WIN
    PWSTR folder = nullptr;
    QString path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder)))
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    // The buffer has to be released after a failed call too; null is accepted.
    CoTaskMemFree(folder);
    return path.isEmpty() ? QStringList() : QStringList{path};
#else
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString fonts = QDir(data).filePath(QStringLiteral("fonts"));
        if (QFileInfo(fonts).isDir() && !folders.contains(fonts))
            folders << fonts;
    }
    return folders;
#endif
}

QStringList fontFilesFor(HostSystem system, const QString &configured, const QStringList &fontsFolders)
{
    // An empty name gives a list of one empty string, not an empty list.
    if (configured.isEmpty() || QDir::isAbsolutePath(configured))
        return {configured};
    QStringList names{configured};
    // Windows 7 ships Microsoft YaHei as msyh.ttf; Windows 8 and later as msyh.ttc.
    if (system == HostSystem::Windows && configured.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive))
        names << configured.chopped(4) + QStringLiteral(".ttf");
    if (fontsFolders.isEmpty())
        return names;
    QStringList found;
    QStringList lookedFor;
    for (const QString &name : names) {
        // With names outermost, a .ttc in the last folder still precedes a .ttf in the first.
        for (const QString &folder : fontsFolders) {
            if (const QString file = foundIn(system, folder, name); !file.isEmpty())
                found << file;
            lookedFor << QDir(folder).filePath(name);
        }
    }
    return found.isEmpty() ? lookedFor : found;
}
