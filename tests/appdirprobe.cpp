// Prints the program folder as the program itself would find it.
#include "ui/appdir.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs(applicationDir().toUtf8().constData(), stdout);
    return 0;
}
