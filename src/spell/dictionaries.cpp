#include "spell/dictionaries.h"

#include <QDir>
#include <QFile>

QString dictionaryFolder(const QString &programFolder, HostSystem system)
{
    if (system == HostSystem::Windows)
        return QDir(programFolder).filePath(QStringLiteral("dictionaries"));
    return QStringLiteral("/usr/share/hunspell");
}

QByteArray hunspellPath(const QString &path, HostSystem system)
{
    if (system == HostSystem::Windows)
        return "\\\\?\\" + QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath())).toUtf8();
    return QFile::encodeName(path);
}
