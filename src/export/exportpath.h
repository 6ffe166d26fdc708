#pragma once

#include <QString>

/// The file an export chosen as chosen writes: chosen with ".pdf" added when
/// its file name has no suffix, so that the system knows it as a PDF.
/// A name with any suffix of its own is kept as the user typed it.
QString withPdfSuffix(const QString &chosen);
