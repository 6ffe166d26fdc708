#include "spell/dictionaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString dictionaryFolder(const QString &programFolder, HostSystem system)
{
    if (system == HostSystem::Windows)
        return QDir(programFolder).filePath(QStringLiteral("dictionaries"));
    return QStringLiteral("/usr/share/hunspell");
}

QByteArray hunspellPath(const QString &path, HostSystem system)
{
    if (system != HostSystem::Windows)
        return QFile::encodeName(path);
    // Hunspell (patched to do so in the MinGW build too) opens a path behind
    // the long-path prefix as UTF-8, whatever the ANSI code page can spell.
    // The prefix takes only whole paths with backslashes; a network path
    // goes as \\?\UNC\server\share.
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\")))
        return "\\\\?\\UNC\\" + native.mid(2).toUtf8();
    return "\\\\?\\" + native.toUtf8();
}
