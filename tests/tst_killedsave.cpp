#include "saverecords.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// A save killed at any moment leaves the data file whole: it holds either
// record that saveloop writes in turn, never a mixture or a part.
class TestKilledSave : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandomMoments();
};

void TestKilledSave::killedAtRandomMoments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("hk_app_data.json");
    const FormRecord records[] = {savedRecord(0), savedRecord(1)};
    QString error;
    QVERIFY2(writeDataFile(path, serializeRecord(records[1]), &error), qPrintable(error));

    QRandomGenerator random(20250104);
    int found[2] = {0, 0};
    for (int kill = 0; kill < 50; ++kill) {
        QProcess saver;
        saver.start(QStringLiteral(HK_SAVE_LOOP), {path});
        // saveloop reports each complete save. The time between the last two
        // reports is how long a save takes on this disk, however slow it is;
        // a kill within that time falls in the next save.
        const int saves = 2 + int(random.bounded(2));
        QElapsedTimer clock;
        clock.start();
        qint64 previous = 0;
        qint64 last = 0;
        for (int seen = 0; seen < saves;) {
            if (!saver.canReadLine())
                QVERIFY2(saver.waitForReadyRead(30000), qPrintable(saver.readAllStandardError()));
            while (seen < saves && saver.canReadLine()) {
                saver.readLine();
                ++seen;
                previous = last;
                last = clock.nsecsElapsed() / 1000;
            }
        }
        QThread::usleep(random.bounded(quint32(last - previous) + 1));
        saver.kill();
        QVERIFY(saver.waitForFinished());
        QVERIFY2(saver.exitStatus() == QProcess::CrashExit, "saveloop stopped before it was killed");

        QByteArray bytes;
        FormRecord record;
        QVERIFY2(readDataFile(path, &bytes, &error) && parseRecord(bytes, &record, &error),
                 qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(error)));
        const int which = record == records[0] ? 0 : record == records[1] ? 1 : -1;
        QVERIFY2(which >= 0, qPrintable(QStringLiteral("after kill %1 the file holds neither record").arg(kill)));
        ++found[which];
    }
    qInfo("the file held the first record %d times, the second %d times", found[0], found[1]);
    // Both records turn up, so the kills did fall between saves of either record.
    QVERIFY(found[0] > 0 && found[1] > 0);
}

QTEST_GUILESS_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
