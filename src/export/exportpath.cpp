#include "export/exportpath.h"

#include <QFileInfo>

QString withPdfSuffix(const QString &chosen)
{
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    // "cv." has an empty suffix too; it becomes "cv.pdf", not "cv..pdf".
    return chosen.endsWith(QLatin1Char('.')) ? chosen + QLatin1String("pdf") : chosen + QLatin1String(".pdf");
}

QString exportStartFolder(const QString &lastUsed, const QString &documents, const QString &home)
{
    if (!lastUsed.isEmpty())
        return lastUsed;
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : home;
}
