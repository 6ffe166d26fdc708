#pragma once

#include "platform.h"

#include <QString>

/// The program's folder: the folder part of argv0 made absolute against cwd
/// and normalised. When argv0 names no folder (the program was found through
/// PATH), that would be the working directory, so the folder of the
/// executable as the system reports it (reportedExe) is used instead.
/// Returns a path with forward slashes.
QString applicationDir(const QString &argv0, const QString &cwd, const QString &reportedExe,
                       HostSystem system = hostSystem());
