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

/// A path as Hunspell opens it: the system's bytes, and on Windows UTF-8
/// behind the long-path prefix.
QByteArray hunspellPath(const QString &path, HostSystem system = hostSystem());
