#pragma once

#include "platform.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The folder holding the Hunspell dictionaries: Debian's on Linux, the
/// folder "dictionaries" beside the program on Windows (programFolder).
QString dictionaryFolder(const QString &programFolder, HostSystem system = hostSystem());

/// The dictionaries checked, by name: a word right in either is right.
inline const QStringList DICTIONARY_NAMES = {QStringLiteral("en_GB"), QStringLiteral("en_US")};

/// A path as Hunspell opens it: on Windows it takes UTF-8 only behind the
/// long-path prefix, and otherwise reads the bytes in the system's code page.
QByteArray hunspellPath(const QString &path, HostSystem system = hostSystem());
