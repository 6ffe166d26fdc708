#include "storage/datafile.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// The window killed at any moment while typing goes on: the data file is
// untouched, the draft is whole and holds the typing, and the next start
// offers it.
class TestKilledDraft : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileTyping();
};

void TestKilledDraft::killedWhileTyping()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dataFile = dir.filePath("hk_app_data.json");
    const QString draftFile = dir.filePath("hk_app_data.draft.json");
    const QByteArray filed = serializeRecord({{"name_en", "Chan Tai Man"}, {"remarks", "filed"}});
    QVERIFY(writeDataFile(dataFile, filed, nullptr));

    QRandomGenerator random(20261221);
    int typed = 0;
    for (int kill = 0; kill < 15; ++kill) {
        const QString when = QStringLiteral("after kill %1").arg(kill);
        QProcess typist;
        typist.start(QStringLiteral(HK_TYPE_LOOP), {dir.path()});
        // As for the killed saves: the time between the last two drafts
        // reported spreads the kill over the next one, however slow the disk.
        const int drafts = 2 + int(random.bounded(2));
        QElapsedTimer clock;
        clock.start();
        qint64 previous = 0;
        qint64 last = 0;
        for (int seen = 0; seen < drafts;) {
            if (!typist.canReadLine())
                QVERIFY2(typist.waitForReadyRead(30000), qPrintable(typist.readAllStandardError()));
            while (seen < drafts && typist.canReadLine()) {
                typist.readLine();
                ++seen;
                previous = last;
                last = clock.nsecsElapsed() / 1000;
            }
        }
        QThread::usleep(random.bounded(quint32(last - previous) + 1));
        typist.kill();
        QVERIFY(typist.waitForFinished());
        QVERIFY2(typist.exitStatus() == QProcess::CrashExit, "the typist stopped before it was killed");

        QByteArray bytes;
        QVERIFY(readDataFile(dataFile, &bytes, nullptr));
        QVERIFY2(bytes == filed, qPrintable(when));
        FormRecord draft;
        QString error;
        QVERIFY2(readDataFile(draftFile, &bytes, &error) && parseRecord(bytes, &draft, &error),
                 qPrintable(when + ": " + error));
        QString remarks;
        for (const auto &member : draft)
            if (member.first == "remarks")
                remarks = member.second;
        // Each start restores the draft and types on: the typing only grows.
        QVERIFY2(remarks.startsWith("filedx") && remarks.size() >= typed, qPrintable(when + ": " + remarks));
        typed = int(remarks.size());

        QStringList asked;
        Prompts::setAskHook([&](const QString &title, const QString &, const QList<Prompts::Choice> &) {
            asked << title;
            return 0;
        });
        {
            MainWindow next(dir.path());
            QCOMPARE(asked, QStringList{"恢复草稿"});
            QCOMPARE(next._get("remarks"), remarks);
        }
        Prompts::setAskHook({});
    }
    qInfo("%d characters typed and kept over 15 kills", typed);
}

QTEST_MAIN(TestKilledDraft)
#include "tst_killeddraft.moc"
