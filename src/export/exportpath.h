#pragma once

#include <QString>

/// The file an export chosen as chosen writes: chosen with ".pdf" added when
/// its file name has no suffix, so that the system knows it as a PDF.
/// A name with any suffix of its own is kept as the user typed it.
QString withPdfSuffix(const QString &chosen);

/// The folder the export's save dialog opens in: lastUsed, the folder of the
/// last name chosen in this window, if there is one; else documents, the
/// user's documents folder, if it exists; else home.
QString exportStartFolder(const QString &lastUsed, const QString &documents, const QString &home);
