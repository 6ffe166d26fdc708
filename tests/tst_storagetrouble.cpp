/*
 * Puts the window over folders and disks that refuse its files, then compares the notice, the
 * boxes and what is left on disk. The tests that need a fault run in two processes: the parent has
 * a helper run the same test function in a child, recognised by a non-empty faultChildResult().
 * The child works the window and reports its facts as lines of text, which the parent compares.
 * The other tests plant links or named pipes in a temporary folder and run in one process. Message
 * and question hooks record what would otherwise be boxes on the screen.
 */
#include "diskfile.h"
#include "export/pdffont.h"
#include "faultshim.h"
#include "storage/datafile.h"
#include "storage/workmodel.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// The window when its folder or disk will not take its files: a folder that
// cannot be written, a disk that fails or fills while drafts are written, a
// slow disk under a submit, and something other than a file at the draft's place.
class TestStorageTrouble : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readOnlyFolderOpensWithTheNotice();
    void failedDraftIsShownUntilOneIsWritten_data();
    void failedDraftIsShownUntilOneIsWritten();
    void submitIsNotFollowedByAnOlderDraft();
    void noFileAtTheDraftsPlaceIsLeftAsItIs_data();
    void noFileAtTheDraftsPlaceIsLeftAsItIs();
    void nothingIsWrittenThroughALink_data();
    void nothingIsWrittenThroughALink();

private:
    // Leaves remarks alone, so text that a test typed there is still in the form when it submits.
    void fillValid(MainWindow &w);
    QLabel *notice(MainWindow &w) const;
    /// Types text at the end of remarks and waits for the draft's writer to report.
    bool typeAndWaitForDraft(MainWindow &w, const QString &text);

    std::unique_ptr<QTemporaryDir> dir;
    QStringList shown; // "title\ntext" of every box
    // Titles of the questions; each is answered with 0, its first choice.
    QStringList asked;
};

void TestStorageTrouble::initTestCase()
{
    registerPdfFont(pdfFontFiles());
}

void TestStorageTrouble::init()
{
    // A child runs this too, but its window works in faultFolder(), the folder the parent handed
    // over, and not in this one.
    dir = std::make_unique<QTemporaryDir>();
    shown.clear();
    asked.clear();
    Prompts::setMessageHook(
        [this](Prompts::Kind, const QString &title, const QString &text) { shown << title + '\n' + text; });
    Prompts::setAskHook([this](const QString &title, const QString &, const QList<Prompts::Choice> &) {
        asked << title;
        return 0;
    });
}

// Every window here is local to its test and is gone by now, so nothing can ask for a hook any
// more.
void TestStorageTrouble::cleanup()
{
    Prompts::setMessageHook({});
    Prompts::setAskHook({});
    // Some tests set this hook with a lambda that refers to their local variables, so it must not
    // stay for the next test.
    Prompts::setSaveFileHook({});
}

// The six required fields in a valid form and an adult's date of birth, so that a submit is
// neither refused nor stopped by the question about an unlikely birth.
void TestStorageTrouble::fillValid(MainWindow &w)
{
    w._set("position", "Clerk");
    w._set("name_cn", QString::fromUtf8("陈大文"));
    w._set("name_en", "Chan Tai Man");
    w._set("hkid", "A123456(3)");
    w._set("phone", "51234567");
    w._set("email", "tai.man@example.com.hk");
    w._set("dob", "1990-02-28");
}

QLabel *TestStorageTrouble::notice(MainWindow &w) const
{
    return w.findChild<QLabel *>("storageNotice");
}

// The report comes for a failed write as well as for a good one, so true means only that the
// writer has answered. What became of the draft is for the caller to check.
bool TestStorageTrouble::typeAndWaitForDraft(MainWindow &w, const QString &text)
{
    auto *work = w.findChild<WorkModel *>();
    work->setDraftDelay(0);
    // Must be listening before the first key, since with a delay of 0 the draft can follow at
    // once.
    QSignalSpy written(&work->draftWriter(), &DraftWriter::written);
    auto *remarks = w.findChild<QTextEdit *>("remarks");
    remarks->setFocus();
    // Setting the focus does not settle where the caret is. At the end, "x" and a later "y" add up
    // to "xy".
    remarks->moveCursor(QTextCursor::End);
    QTest::keyClicks(remarks, text);
    return written.wait(20000);
}

// What a child tells: the notice and what export and submit did.
void TestStorageTrouble::readOnlyFolderOpensWithTheNotice()
{
#ifdef Q_OS_LINUX
    // Only the child has a result to deliver, so this branch is its whole run and the parent goes
    // past it.
    if (!faultChildResult().isEmpty()) {
        QStringList facts;
        // Tries the folder itself, so that the parent can tell one that really refuses from one
        // that was merely set up to.
        QFile probe(QDir(faultFolder()).filePath("probe"));
        facts << (probe.open(QIODevice::WriteOnly) ? "the folder takes files" : "the folder takes no files");
        MainWindow w(faultFolder());
        w.show();
        facts << "name_en " + w._get("name_en");
        facts << (notice(w)->isVisible() ? "notice shown" : "no notice") << notice(w)->text();
        // The PDF goes to a folder that takes files: export has to work although the program's own
        // folder does not.
        QTemporaryDir elsewhere;
        const QString pdf = elsewhere.filePath("form.pdf");
        Prompts::setSaveFileHook([&](const QString &, const QString &, const QString &) { return pdf; });
        fillValid(w);
        // Drops the boxes so far, so that the next facts are the export's alone; the same is done
        // again before the submit.
        shown.clear();
        w._export_pdf();
        facts << shown;
        QFile exported(pdf);
        // Every PDF starts with these five bytes. The file is opened first, as && goes from left
        // to right.
        facts << (exported.open(QIODevice::ReadOnly) && exported.read(5) == "%PDF-" ? "exported" : "not exported");
        shown.clear();
        w._save();
        facts << shown;
        reportToParent(facts.join('\n'));
        return;
    }
    // Filed before the folder is closed to writing, to show that reading from it still works.
    QVERIFY(writeDataFile(QDir(dir->path()).filePath("hk_app_data.json"), R"({"name_en": "Filed"})", nullptr));
    const QString answer = runWithFolderReadOnly(dir->path());
    // The helper answers this way when the folder cannot be made read-only here; mid(6) drops the
    // six characters of "skip: ".
    if (answer.startsWith("skip: "))
        QSKIP(qPrintable(answer.mid(6)));
    const QStringList facts = answer.split('\n');
    // The first three facts are single lines and keep their places. The notice and the boxes run
    // over several, so what follows is looked for in the whole answer.
    QCOMPARE(facts.value(0), QStringLiteral("the folder takes no files"));
    QCOMPARE(facts.value(1), QStringLiteral("name_en Filed"));
    QCOMPARE(facts.value(2), QStringLiteral("notice shown"));
    // The canonical path differs from dir->path() where the temporary folder is reached through a
    // link.
    const QString folder = QDir::toNativeSeparators(QDir(dir->path()).canonicalPath());
    QVERIFY2(answer.contains(QString::fromUtf8("提交的资料和草稿都无法保存在这里：") + folder), qPrintable(answer));
    QVERIFY2(answer.contains("neither submit nor drafts can be saved here"), qPrintable(answer));
    QVERIFY2(answer.contains(unwritableFolderAdvice()), qPrintable(answer));
    QVERIFY2(facts.contains("exported"), qPrintable(answer));
    // Submit fails with the same advice.
    QVERIFY2(answer.contains(QString::fromUtf8("提交失败\n")), qPrintable(answer));
    // Once in the notice and once in the submit's box, so the export has not added it.
    QCOMPARE(answer.count(unwritableFolderAdvice()), 2);
#else
    QSKIP("the folder is made read-only with Linux's mount namespaces or permissions");
#endif
}

void TestStorageTrouble::failedDraftIsShownUntilOneIsWritten_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("advice");
    // Empty advice means that the full-disk advice must not appear, not that it goes unchecked.
    QTest::newRow("a failing disk") << "write" << QString::fromUtf8("磁盘读写出错") << QString();
    QTest::newRow("a full disk") << "full" << QString::fromUtf8("磁盘空间不足") << fullDiskAdvice();
}

void TestStorageTrouble::failedDraftIsShownUntilOneIsWritten()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(QString, advice);
#ifdef Q_OS_LINUX
    if (!faultChildResult().isEmpty()) {
        MainWindow w(faultFolder());
        w.show();
        QStringList facts{notice(w)->isVisible() ? "notice at start" : "no notice at start"};
        facts << (typeAndWaitForDraft(w, "x") ? "reported" : "no report");
        facts << (notice(w)->isVisible() ? "notice shown" : "no notice");
        // Taken before the disk recovers, because the next good draft hides the notice.
        const QString text = notice(w)->text();
        // The disk is well again.
        qputenv("HKFAULT", "none");
        // The same window and the same writer go on: recovery must not need a restart.
        facts << (typeAndWaitForDraft(w, "y") ? "reported" : "no report");
        facts << (notice(w)->isVisible() ? "notice shown" : "no notice");
        // The text goes last because it may hold line breaks of its own. The five facts before it
        // are one line each, so the parent can cut at a fixed place.
        reportToParent(facts.join('\n') + '\n' + text);
        return;
    }
    const QString answer = runWithFault(fault, dir->path());
    const QStringList facts = answer.split('\n');
    QCOMPARE(facts.mid(0, 5), QStringList({"no notice at start", "reported", "notice shown", "reported", "no notice"}));
    const QString text = facts.mid(5).join('\n');
    QVERIFY2(text.startsWith(QString::fromUtf8("草稿无法保存")), qPrintable(text));
    const QString draft = QDir::toNativeSeparators(QDir(dir->path()).canonicalPath() + "/hk_app_data.draft.json");
    QVERIFY2(text.contains(draft + QString::fromUtf8("：") + reason), qPrintable(text));
    // Holds in both directions: the full disk must bring the advice and the failing disk must not.
    QCOMPARE(text.contains(fullDiskAdvice()), !advice.isEmpty());
    FormRecord record;
    QByteArray bytes;
    QVERIFY(readDataFile(QDir(dir->path()).filePath("hk_app_data.draft.json"), &bytes, nullptr));
    QVERIFY(parseRecord(bytes, &record, nullptr));
    // "x" was typed while writing failed and "y" after it, so the draft on disk must hold both.
    QVERIFY(record.contains({"remarks", "xy"}));
#else
    QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
}

// A draft's write still under way on a slow disk when the form is submitted:
// the draft must not come back after the submit has removed it.
void TestStorageTrouble::submitIsNotFollowedByAnOlderDraft()
{
#ifdef Q_OS_LINUX
    if (!faultChildResult().isEmpty()) {
        QStringList facts;
        {
            // In a block of its own, so that this window and its writer are gone before the next
            // one opens the folder.
            MainWindow w(faultFolder());
            fillValid(w);
            auto *work = w.findChild<WorkModel *>();
            work->setDraftDelay(0);
            // The timer hands each draft over: the first is written while the
            // second waits, and the second is still on its way when the submit ends.
            for (const char *typed : {"typed", "typed on"}) {
                w.findChild<QTextEdit *>("remarks")->setPlainText(typed);
                QTest::qWait(50);
            }
            w._save();
            facts << shown;
            // The draft is looked for only after this, so that a write arriving late would be
            // caught and not missed.
            work->draftWriter().finish();
            facts << (QFile::exists(work->draftFile()) ? "a draft" : "no draft");
        }
        // What the user would meet at the next start: no question about a draft, and the remarks
        // from the submitted file.
        MainWindow next(faultFolder());
        facts << "asked: " + asked.join(", ") << "remarks " + next._get("remarks");
        reportToParent(facts.join('\n'));
        return;
    }
    // The two drafts are handed over 50 ms apart while the shim is told to delay by 300, so both
    // are with the writer before the first can be done.
    const QString answer = runWithFault("slow", dir->path(), {"HKFAULT_DELAY_MS=300"});
    const QString submitted = QString::fromUtf8("已提交\n资料已保存到：\n")
                              + QDir::toNativeSeparators(QDir(dir->path()).canonicalPath() + "/hk_app_data.json");
    // The whole answer is compared, so one more box or any question would fail as well.
    QCOMPARE(answer, submitted + "\nno draft\nasked: \nremarks typed on");
#else
    QSKIP("the fault shim needs LD_PRELOAD, which only Linux has here");
#endif
}

void TestStorageTrouble::noFileAtTheDraftsPlaceIsLeftAsItIs_data()
{
    QTest::addColumn<QString>("thing");
    QTest::addColumn<QString>("named");
    QTest::newRow("a link to a form elsewhere") << "link" << QString::fromUtf8("这是一个链接");
    QTest::newRow("a named pipe") << "pipe" << QString::fromUtf8("这不是普通文件");
}

void TestStorageTrouble::noFileAtTheDraftsPlaceIsLeftAsItIs()
{
    QFETCH(QString, thing);
    QFETCH(QString, named);
#ifdef Q_OS_UNIX
    QVERIFY(writeDataFile(QDir(dir->path()).filePath("hk_app_data.json"), R"({"name_en": "Filed"})", nullptr));
    const QString draft = QDir(dir->path()).filePath("hk_app_data.draft.json");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("mine.json");
    // A name different from the filed one: if the draft were read through the link, the form would
    // show "Linked".
    const QByteArray targetBytes = R"({"name_en": "Linked"})";
    QVERIFY(writeDataFile(target, targetBytes, nullptr));
    // The pipe does not use the target, which is still compared at the end in both cases.
    if (thing == "link")
        QVERIFY(QFile::link(target, draft));
    else
        QCOMPARE(mkfifo(QFile::encodeName(draft).constData(), 0600), 0);

    auto w = std::make_unique<MainWindow>(dir->path());
    // What lies at the draft's place must not be offered as a draft.
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(", ")));
    QCOMPARE(w->_get("name_en"), QStringLiteral("Filed"));
    w->show();
    QVERIFY(notice(*w)->isVisible());
    QVERIFY2(notice(*w)->text().contains(QDir::toNativeSeparators(draft) + '\n' + named),
             qPrintable(notice(*w)->text()));
    // The writer reports although it has nowhere to write, and the notice must still be up
    // afterwards.
    QVERIFY(typeAndWaitForDraft(*w, "typed"));
    QVERIFY(notice(*w)->isVisible());
    // A submit removes the draft: not this one.
    fillValid(*w);
    w->_save();
    // Lets the writer end before the window goes, so that what is examined below is the final
    // state.
    w->findChild<WorkModel *>()->draftWriter().finish();
    w.reset();

    const QFileInfo left(draft);
    if (thing == "link") {
        QVERIFY(left.isSymLink());
        // The link must still be there and still point where it did: one made anew would not do.
        QCOMPARE(left.symLinkTarget(), target);
    } else {
        struct stat info;
        // lstat looks at the entry itself and does not open it, so the pipe cannot block the test.
        QVERIFY(lstat(QFile::encodeName(draft).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    }
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), targetBytes);
#else
    QSKIP("links and named pipes at a path are a Unix thing here");
#endif
}

void TestStorageTrouble::nothingIsWrittenThroughALink_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("dangling"); // the link points at nothing yet
    // Four places, each with a link to a file and a link to nothing: eight rows.
    for (const char *place : {"the data file", "the draft", "the next dated copy", "the PDF"}) {
        QTest::newRow(qPrintable(QString("%1, a link to a file").arg(place))) << place << false;
        QTest::newRow(qPrintable(QString("%1, a link to nothing").arg(place))) << place << true;
    }
}

// Links planted at each path the program writes point to a folder elsewhere:
// nothing there is written or made. The data file and the PDF replace the
// link with a file of their own; the draft and the dated copies leave it.
void TestStorageTrouble::nothingIsWrittenThroughALink()
{
    QFETCH(QString, place);
    QFETCH(bool, dangling);
#ifdef Q_OS_UNIX
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.json");
    // With nothing at the target, writing through the link would create it, and the listing of the
    // folder below would show that.
    if (!dangling)
        QVERIFY(writeDataFile(target, R"({"name_en": "Outside"})", nullptr));
    const QDir folder(dir->path());
    const QString dataFile = folder.filePath("hk_app_data.json");
    const QString draft = folder.filePath("hk_app_data.draft.json");
    const QString pdf = folder.filePath("form.pdf");
    // Cut off in the middle of a string, so it cannot be parsed and is set aside at the start.
    const QByteArray damaged = "{\"name_en\": \"Dra";
    QStringList links;
    if (place == "the data file") {
        // No filed form in this case: the link itself takes the data file's place.
        links << dataFile;
    } else {
        QVERIFY(writeDataFile(dataFile, R"({"name_en": "Filed"})", nullptr));
        if (place == "the draft") {
            links << draft;
        } else if (place == "the PDF") {
            links << pdf;
        } else {
            // A damaged draft is set aside under the name of the second it is
            // found in: every name of the next few seconds is taken.
            QVERIFY(writeDataFile(draft, damaged, nullptr));
            // The names cover this second and the next four. The window must therefore be built
            // within about four seconds, or it would find a free name.
            const QDateTime now = QDateTime::currentDateTime();
            for (int second = 0; second < 5; ++second) {
                links << folder.filePath(
                    QStringLiteral("hk_app_data.draft-%1.json").arg(now.addSecs(second).toString("yyyyMMdd-HHmmss")));
            }
        }
    }
    // Planted after the real files are written and before the window is built, which is when it
    // meets them.
    for (const QString &link : links)
        QVERIFY(QFile::link(target, link));

    auto w = std::make_unique<MainWindow>(dir->path());
    QCoreApplication::processEvents(); // the boxes of the start
    // Only these two places need an action of their own. The submit below writes the data file,
    // and a damaged draft is set aside at the start.
    if (place == "the draft") {
        QVERIFY(typeAndWaitForDraft(*w, "typed"));
    } else if (place == "the PDF") {
        Prompts::setSaveFileHook([&](const QString &, const QString &, const QString &) { return pdf; });
        fillValid(*w);
        w->_export_pdf();
    }
    fillValid(*w);
    w->_save();
    w->findChild<WorkModel *>()->draftWriter().finish();
    w.reset();

    // Hidden entries are listed too, so a temporary file left beside the target would also be
    // noticed.
    QStringList outside = QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(outside, dangling ? QStringList() : QStringList("target.json"));
    if (!dangling) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"name_en": "Outside"})"));
    }
    if (place == "the data file" || place == "the PDF") {
        // pathKind tells a link from the file it leads to, so this shows that the link itself has
        // been replaced.
        QCOMPARE(pathKind(links.first()), PathKind::File);
        QFile file(links.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Five bytes again: the PDF's mark, or for the data file a brace, a line break, two spaces
        // and a quote, the start of its indented JSON.
        QVERIFY(file.read(5) == (place == "the PDF" ? "%PDF-" : "{\n  \""));
    } else {
        // For the dated copies this goes through all five links: none may have been replaced or
        // removed.
        for (const QString &link : links)
            QCOMPARE(pathKind(link), PathKind::Link);
    }
    if (place == "the next dated copy") {
        // Set aside under a name of its own, whole.
        const QStringList aside = folder.entryList({"hk_app_data.draft-*.json"}, QDir::Files | QDir::NoSymLinks);
        // Links are filtered out, which leaves just the copy the program made under a name that
        // was still free.
        QCOMPARE(aside.size(), 1);
        QFile copy(folder.filePath(aside.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
        // The user must be told the name, as the copy did not get the one its second would give.
        QVERIFY2(shown.join('\n').contains(aside.first()), qPrintable(shown.join('\n')));
    }
#else
    Q_UNUSED(place);
    Q_UNUSED(dangling);
    QSKIP("symbolic links are made on Unix here; Qt makes shortcut files of them on Windows");
#endif
}

QTEST_MAIN(TestStorageTrouble)
#include "tst_storagetrouble.moc"
