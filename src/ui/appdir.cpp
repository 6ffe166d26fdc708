#include "ui/appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString applicationDir()
{
    // An install folder with a link to the program in ~/bin is the usual
    // case; the link's folder would give every way of starting a data file
    // of its own.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString folder = program.canonicalPath();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}
