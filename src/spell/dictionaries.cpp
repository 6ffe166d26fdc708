#include "spell/dictionaries.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>
#endif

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
    // Built with MinGW, Hunspell opens its files through the narrow C
    // library, which reads a path in the system's code page. A path that
    // page cannot hold (a user name in Chinese on an English system) goes by
    // its short name, which is ASCII.
    const QString native = QDir::toNativeSeparators(path);
    const QByteArray local = native.toLocal8Bit();
    if (QString::fromLocal8Bit(local) == native)
        return local;
#ifdef Q_OS_WIN
    std::wstring shortPath(MAX_PATH, L'\0');
    const DWORD length = GetShortPathNameW(reinterpret_cast<const wchar_t *>(native.utf16()), shortPath.data(),
                                           DWORD(shortPath.size()));
    if (length > 0 && length < shortPath.size())
        return QString::fromWCharArray(shortPath.data(), int(length)).toLocal8Bit();
#endif
    return local;
}
