#include "saverecords.h"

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
        QVERIFY2(saver.waitForReadyRead(30000), qPrintable(saver.readAllStandardError()));
        QThread::usleep(random.bounded(20000));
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
    // Both records turn up, so the kills did fall in the middle of saving.
    QVERIFY(found[0] > 0 && found[1] > 0);
}

QTEST_GUILESS_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
