/*
 * Runs the spelling checker against real dictionary files and a personal word list in a temporary
 * folder. Dictionaries load and words are judged asynchronously, so the tests go through two
 * helpers: one builds a checker and waits for it to load, the other asks for the marked words
 * again until no verdict is pending. The path of the word list is shared state that is set afresh
 * before each test and each data row. Tests about what lasts build a second checker on the same
 * path, which knows only what the first left on disk.
 */
#include "spell/dictionaries.h"
#include "spell/personalwords.h"
#include "spell/spellcheck.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The checker without any window: which words of a text it marks, with the
// dictionaries the program uses, and the personal word list on disk.
class TestSpellCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void marked_data();
    void marked();
    void ownNameIsNeverMarked();
    void suggestionsForAKnownMisspelling();
    void ignoreAllLastsTheSession();
    void addedWordIsKeptInThePersonalList();
    void unwritableListStillAcceptsTheWord_data();
    void unwritableListStillAcceptsTheWord();
    void dictionariesInAFolderNamedInChinese();
    void missingDictionariesMarkNothing_data();
    void missingDictionariesMarkNothing();
    void offMarksNothing();

private:
    std::unique_ptr<SpellCheck> started(const QString &folder);
    // Shares its name with the test slot but takes arguments; standing outside the slots section,
    // it is not run as a test. A typingAt of -1 means that no word is being typed.
    QStringList marked(SpellCheck &check, const QString &text, int typingAt = -1);

    std::unique_ptr<QTemporaryDir> dir;
    // Path of the personal word list, which need not exist; started() hands it to each checker it
    // builds.
    QString list;
};

// Builds a checker on the given dictionaries and the current list, and returns once ready()
// arrives or 20 seconds have passed. The result of the wait is not reported, so a test that
// depends on loaded dictionaries should check state() itself.
std::unique_ptr<SpellCheck> TestSpellCheck::started(const QString &folder)
{
    auto check = std::make_unique<SpellCheck>(folder, list);
    // The spy must be connected before load(), or a signal sent early would go unseen.
    QSignalSpy ready(check.get(), &SpellCheck::ready);
    check->load();
    ready.wait(20000);
    return check;
}

// Returns the marked words themselves, in the order of the spans, so that a wrong start or length
// shows up as a wrong word.
QStringList TestSpellCheck::marked(SpellCheck &check, const QString &text, int typingAt)
{
    QSignalSpy judged(&check, &SpellCheck::verdictsArrived);
    bool pending = true;
    QList<WordSpan> spans;
    // The first call may meet words without a verdict yet and set pending; once verdicts arrive,
    // the same question is put again. Only the spans of the last round count. Three rounds bound
    // the loop should pending never clear.
    for (int round = 0; pending && round < 3; ++round) {
        spans = check.misspelt(text, typingAt, &pending);
        if (pending && !judged.wait(10000))
            break;
    }
    QStringList words;
    for (const WordSpan &span : spans)
        words << text.mid(span.start, span.length);
    // A text that expects no marks would pass on a mere time-out, so an unfinished check returns
    // an entry that no test expects.
    return pending ? QStringList{QStringLiteral("<still pending>")} : words;
}

// Qt Test calls this before each test function and each data row. Replacing the pointer deletes
// the previous folder with its word list, and resetting the path undoes a test that pointed it
// elsewhere.
void TestSpellCheck::init()
{
    dir = std::make_unique<QTemporaryDir>();
    list = personalListPath(dir->filePath(QStringLiteral("hk_app_data.json")));
}

void TestSpellCheck::marked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("typingAt");
    QTest::addColumn<QStringList>("words");

    const QStringList none;
    QTest::newRow("misspellings") << "Acounts Asistant, reconcilation of the ledger" << -1
                                  << QStringList{"Acounts", "Asistant", "reconcilation"};
    // This row and the next go through the same set of dictionaries, so British and American
    // spellings must both pass without a choice of language.
    QTest::newRow("British") << "colour, organisation, centre, programme, licence" << -1 << none;
    QTest::newRow("American") << "color, organization, center, program, license" << -1 << none;
    QTest::newRow("Hong Kong names") << "Kowloon, Mong Kok, Tsim Sha Tsui, Sha Tin, Tseung Kwan O, HKU, PolyU, "
                                        "HKDSE, HKCEE, MTR, Heng Fa Chuen, LOHAS Park, EdUHK, HKICPA"
                                     << -1 << none;
    // Accepting the names above must not loosen the check around them: Tong passes, Kowlon is
    // still marked.
    QTest::newRow("Hong Kong name misspelt") << "Kowlon Tong" << -1 << QStringList{"Kowlon"};
    // The limit is on length: KWXZQ with five capitals is skipped though it is no word, QWXZKP
    // with six is checked.
    QTest::newRow("capitals up to five") << "SAP ERP QWXZ KWXZQ" << -1 << none;
    QTest::newRow("six capitals checked") << "QWXZKP" << -1 << QStringList{"QWXZKP"};
    QTest::newRow("words with digits") << "A4 2nd 3D COVID19 Win10 x86" << -1 << none;
    // The whole address is skipped, including parts such as exmple that would be marked on their
    // own.
    QTest::newRow("e-mail") << "mail chann.taiman@exmple.com.hk now" << -1 << none;
    QTest::newRow("URLs") << "https://www.exmaple.com/pathh www.exmple.hk portfollio.example.org" << -1 << none;
    // Chinese characters end a word just as spaces do, so the English words are cut out without
    // their neighbours.
    QTest::newRow("mixed Chinese and English")
        << "我在Kowlon工作，负责acounts及reconciliation" << -1 << QStringList{"Kowlon", "acounts"};
    QTest::newRow("Chinese only") << "统筹葵涌货仓的出入库作业" << -1 << none;
    // An apostrophe belongs to a word only between letters: the one after dont is left out of the
    // marked span. The curly and the straight form both count.
    QTest::newRow("apostrophes") << "applicant’s manager's dont'" << -1 << QStringList{"dont"};
    QTest::newRow("hyphens part words") << "well-knwon self-motivated" << -1 << QStringList{"knwon"};
    // The text is 17 characters long, so position 17 touches the end of acounts and the word is
    // spared. In the next row the position is 18, past a space, and the word is marked. In the
    // third, 17 touches recei, which spares that word but not acounts.
    QTest::newRow("word being typed") << "I handled acounts" << 17 << none;
    QTest::newRow("word finished") << "I handled acounts " << 18 << QStringList{"acounts"};
    QTest::newRow("typing elsewhere") << "acounts and recei" << 17 << QStringList{"acounts"};
}

void TestSpellCheck::marked()
{
    QFETCH(QString, text);
    QFETCH(int, typingAt);
    QFETCH(QStringList, words);
    const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    // A checker without dictionaries marks nothing, so the rows that expect no marks would prove
    // nothing unless loading succeeded.
    QCOMPARE(check->state(), SpellCheck::State::Ready);
    QCOMPARE(marked(*check, text, typingAt), words);
}

void TestSpellCheck::ownNameIsNeverMarked()
{
    const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    const QString text = QStringLiteral("Referee: Wendrelia Qorvath");
    // The extra parentheses are for the macro: the preprocessor would split the braced list at its
    // comma.
    QCOMPARE(marked(*check, text), (QStringList{"Wendrelia", "Qorvath"}));
    check->setOwnName(QStringLiteral("QORVATH Wendrelia"));
    // Letter case counts: QORVATH in the name does not cover Qorvath in the text. Each part of the
    // name is accepted by itself, so the order of the parts does not matter.
    QCOMPARE(marked(*check, text), QStringList{"Qorvath"});
    check->setOwnName(QStringLiteral("Qorvath Wendrelia"));
    QCOMPARE(marked(*check, text), QStringList());
}

void TestSpellCheck::suggestionsForAKnownMisspelling()
{
    const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    const QStringList suggestions = check->suggestions(QStringLiteral("reconcilation"));
    QVERIFY2(suggestions.contains(QStringLiteral("reconciliation")), qPrintable(suggestions.join(',')));
    QVERIFY(suggestions.size() <= 5);
    // Hong Kong's words are offered too.
    QVERIFY(check->suggestions(QStringLiteral("Kowlon")).contains(QStringLiteral("Kowloon")));
}

void TestSpellCheck::ignoreAllLastsTheSession()
{
    const QString text = QStringLiteral("Handled acounts and more acounts");
    {
        const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
        QSignalSpy changed(check.get(), &SpellCheck::changed);
        check->ignoreAll(QStringLiteral("acounts"));
        // Counted with no event loop in between, so the signal must be sent during the call
        // itself.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(marked(*check, text), QStringList());
        QVERIFY(!check->isMisspelt(QStringLiteral("acounts")));
    }
    // An ignored word lives only in the checker that was told it: no list is written, and the next
    // checker marks both occurrences again.
    QVERIFY(!QFile::exists(list));
    const auto next = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    QCOMPARE(marked(*next, text), (QStringList{"acounts", "acounts"}));
}

void TestSpellCheck::addedWordIsKeptInThePersonalList()
{
    QCOMPARE(QFileInfo(list).fileName(), QStringLiteral("hk_app_data.words.txt"));
    const QString text = QStringLiteral("Wendrelia and Qorvath’s café");
    {
        const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
        // The possessive ending is part of the marked span, and it is this whole form that is
        // added below. The accented café passes from the start.
        QCOMPARE(marked(*check, text), (QStringList{"Wendrelia", "Qorvath’s"}));
        QString error;
        QVERIFY2(check->addToDictionary(QStringLiteral("Wendrelia"), &error), qPrintable(error));
        QVERIFY(check->addToDictionary(QStringLiteral("Qorvath’s"), &error));
        QCOMPARE(marked(*check, text), QStringList());
    }
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One word a line in the order added, each line ended, in UTF-8: the three escaped bytes are
    // the curly apostrophe, kept as typed.
    QCOMPARE(file.readAll(), QByteArray("Wendrelia\nQorvath\xe2\x80\x99s\n"));
#ifndef Q_OS_WIN
    // The list holds personal words such as names, so neither the group nor others may read or
    // write it.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif
    const auto next = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    QCOMPARE(marked(*next, text), QStringList());
    // Hunspell, told the word, takes it capitalised as it takes its own words.
    QCOMPARE(marked(*next, QStringLiteral("WENDRELIA")), QStringList());
}

void TestSpellCheck::unwritableListStillAcceptsTheWord_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::newRow("no folder") << "";
    QTest::newRow("a folder where the list goes") << "folder";
#ifndef Q_OS_WIN
    QTest::newRow("a link where the list goes") << "link";
#endif
}

void TestSpellCheck::unwritableListStillAcceptsTheWord()
{
    QFETCH(QString, inTheWay);
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere.txt"));
    if (inTheWay == "folder") {
        QVERIFY(QDir().mkpath(list));
    } else if (inTheWay == "link") {
        // The target does not exist, so a write that followed the link would create it and be
        // caught by the last check.
        QVERIFY(QFile::link(elsewhere, list));
    } else {
        list = dir->filePath(QStringLiteral("no such folder/hk_app_data.words.txt"));
    }
    const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    QString error;
    // The call fails and gives a reason because nothing was saved, yet the word counts as known to
    // this checker from now on.
    QVERIFY(!check->addToDictionary(QStringLiteral("Wendrelia"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(marked(*check, QStringLiteral("Wendrelia")), QStringList());
    // What stood in the way is as it was, and nothing was written through the link.
    QCOMPARE(QFileInfo(list).isDir(), inTheWay == "folder");
    QCOMPARE(QFileInfo(list).isSymLink(), inTheWay == "link");
    QVERIFY(!QFile::exists(elsewhere));
}

void TestSpellCheck::dictionariesInAFolderNamedInChinese()
{
    // On Windows, a name the ANSI code page of an English system cannot spell.
    const QString folder = dir->filePath(QStringLiteral("陈大文的词典"));
    QVERIFY(QDir().mkpath(folder));
    const QDir shipped(dictionaryFolder(QCoreApplication::applicationDirPath()));
    for (const QString &name : DICTIONARY_NAMES)
        for (const char *suffix : {".aff", ".dic"})
            QVERIFY(QFile::copy(shipped.filePath(name + suffix), QDir(folder).filePath(name + suffix)));
    const auto check = started(folder);
    QCOMPARE(check->state(), SpellCheck::State::Ready);
    QCOMPARE(marked(*check, QStringLiteral("colour color acounts")), QStringList{"acounts"});
}

void TestSpellCheck::missingDictionariesMarkNothing_data()
{
    QTest::addColumn<bool>("files");
    QTest::addColumn<QString>("named");
    // The failure text must name a file, so the rows differ: with no files it is the .aff, with
    // empty ones the .dic.
    QTest::newRow("no files") << false << "en_GB.aff";
    // Hunspell takes files it cannot make sense of as an empty dictionary.
    QTest::newRow("empty files") << true << "en_GB.dic";
}

void TestSpellCheck::missingDictionariesMarkNothing()
{
    QFETCH(bool, files);
    QFETCH(QString, named);
    const QString folder = dir->filePath(QStringLiteral("dictionaries"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : DICTIONARY_NAMES)
        for (const char *suffix : {".aff", ".dic"})
            if (files)
                QVERIFY(QFile(QDir(folder).filePath(name + suffix)).open(QIODevice::WriteOnly));
    auto check = std::make_unique<SpellCheck>(folder, list);
    check->load();
    // Watches the state rather than waiting for ready() through started(), since failure is the
    // outcome expected here.
    QTRY_COMPARE_WITH_TIMEOUT(check->state(), SpellCheck::State::Failed, 10000);
    QVERIFY2(check->failure().contains(named), qPrintable(check->failure()));
    // Starts as true so that the check below proves misspelt() clears it; a caller waiting for
    // verdicts would otherwise wait for ones that never come.
    bool pending = true;
    QCOMPARE(check->misspelt(QStringLiteral("Acounts Asistant"), -1, &pending), QList<WordSpan>());
    QVERIFY(!pending);
}

void TestSpellCheck::offMarksNothing()
{
    const auto check = started(dictionaryFolder(QCoreApplication::applicationDirPath()));
    QCOMPARE(marked(*check, QStringLiteral("Acounts")), QStringList{"Acounts"});
    // Switching off hides the marks at once, and switching on brings them back without another
    // load().
    check->setEnabled(false);
    QCOMPARE(marked(*check, QStringLiteral("Acounts")), QStringList());
    check->setEnabled(true);
    QCOMPARE(marked(*check, QStringLiteral("Acounts")), QStringList{"Acounts"});
}

QTEST_GUILESS_MAIN(TestSpellCheck)
#include "tst_spellcheck.moc"
