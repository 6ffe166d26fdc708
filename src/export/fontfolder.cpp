#include "export/fontfolder.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

QString systemFontsFolder()
{
#ifdef Q_OS_WIN
    PWSTR folder = nullptr;
    QString path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder)))
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    CoTaskMemFree(folder);
    return path;
#else
    return {};
#endif
}

QStringList fontFilesFor(HostSystem system, const QString &configured, const QString &fontsFolder)
{
    if (configured.isEmpty() || QDir::isAbsolutePath(configured))
        return {configured};
    const auto inFolder
        = [&](const QString &name) { return fontsFolder.isEmpty() ? name : QDir(fontsFolder).filePath(name); };
    QStringList files{inFolder(configured)};
    // Windows 7 ships Microsoft YaHei as msyh.ttf; Windows 8 and later as msyh.ttc.
    if (system == HostSystem::Windows && configured.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive))
        files << inFolder(configured.chopped(4) + QStringLiteral(".ttf"));
    return files;
}
