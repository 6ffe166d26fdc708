// Saves the two records of saverecords.h to the file named by its argument,
// in turn and without end, until it is killed. Prints one line after each
// complete save, so that a watcher knows which record the file holds.

#include "saverecords.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray records[] = {serializeRecord(savedRecord(0)), serializeRecord(savedRecord(1))};
    for (unsigned i = 0;; ++i) {
        QString error;
        if (!writeDataFile(path, records[i % 2], &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        std::printf("saved %u\n", i % 2);
        std::fflush(stdout);
    }
}
