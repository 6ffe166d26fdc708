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

QString fontFileIn(const QString &configured, const QString &fontsFolder)
{
    if (configured.isEmpty() || QDir::isAbsolutePath(configured) || fontsFolder.isEmpty())
        return configured;
    return QDir(fontsFolder).filePath(configured);
}
