/*
 * Drives a WorkModel against a QHash that plays the form, and checks what the model asks, keeps
 * and writes. Each test begins after init(), which makes a temporary folder with a data file
 * holding "Filed" and starts a model on it. Tests feed words to run(), which turns each into a
 * change of the form, a write of a file or a call of the model. The model's questions come back
 * through callbacks that note them and give preset answers. Some tests then drop the model and
 * call start() again on the same folder, so that only the files pass from one model to the next.
 */
#include "form/schema.h"
#include "storage/workmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The work model's rules without a window: a form of plain texts stands in
// for the editors, and each row is an order of events against what closing
// must ask, whether a submit may replace the file, and what the data file,
// the draft and the next start hold.
class TestWorkModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void eventOrders_data();
    void eventOrders();
    void typingIsOneStepPerVisit();
    void undoTellsWhatItChanged_data();
    void undoTellsWhatItChanged();
    void draftIsWrittenOnceAfterTheFirstEdit();
    void draftAtStart_data();
    void draftAtStart();

private:
    void start(bool restore = false);
    void run(const QString &event);
    QString member(const QString &path, const QString &key) const;
    void writeFile(const QString &name);

    // Members are destroyed in reverse order, so the model goes before the form its callbacks read
    // and before the folder, which QTemporaryDir deletes with its contents.
    std::unique_ptr<QTemporaryDir> dir;
    QString dataFile;
    // Field key to text. The model reads and writes it through the two lambdas given in start(),
    // while run() changes it directly, as a user at an editor would.
    QHash<QString, QString> form;
    std::unique_ptr<WorkModel> model;
    QStringList told;     // what the model asked the window to show, in order
    QString offeredDraft; // name_en of the draft offered at the last start, "-" for none
    // Read by the callbacks at the moment the model asks, so run() sets the answer before it calls
    // the model. An answer stays until the next import or clear word changes it.
    bool importAnswer = true;
    bool clearAnswer = true;
};

// Qt Test calls this before each test function and each data row, so no row sees the folder of the
// one before. The data file must be written before start(), because start-up is what loads "Filed"
// into the form.
void TestWorkModel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    dataFile = dir->filePath("hk_app_data.json");
    writeFile("Filed");
    start();
}

// A start of the window: a fresh form, then the model's start-up; restore
// answers the draft's question.
void TestWorkModel::start(bool restore)
{
    // Emptied so that no text of a former model survives into this start: what the form holds
    // afterwards was put there by the new model.
    form.clear();
    for (const FieldSpec &f : ALL_FIELDS)
        form[f.key] = QString();
    // The assignment builds the new model before it deletes the old one. A test that starts again
    // on the same folder therefore calls model.reset() first, or two models would share the files
    // for a moment.
    model = std::make_unique<WorkModel>(
        dataFile, draftBeside(dataFile), [this](const QString &key) { return form.value(key); },
        [this](const QString &key, const QString &text) { form[key] = text; });
    // In milliseconds, and tied to run(): "pause" sleeps 80, which must stay longer than this,
    // while the words of one typing run must follow each other faster than this to be undone as
    // one step.
    model->setTypingPause(50);
    told.clear();
    offeredDraft = "-";
    WorkModel::Questions questions;
    // The name is read while the question is still open, since a declined draft is gone once
    // start-up is over.
    questions.restoreDraft = [this, restore](const QString &draft) {
        offeredDraft = member(draft, "name_en");
        told << "draft offered";
        return restore;
    };
    // A dated copy beside the data file is "<aside>".
    const auto named = [this](const QString &path) {
        // The date in the name is not known beforehand, so only folder, prefix and suffix are
        // compared. A copy put elsewhere or named otherwise comes out as its bare file name and
        // fails the comparison of told.
        const QFileInfo info(path);
        return info.dir() == QFileInfo(dataFile).dir() && info.fileName().startsWith("hk_app_data.draft-")
                       && info.suffix() == "json"
                   ? QStringLiteral("<aside>")
                   : info.fileName();
    };
    questions.draftSetAside = [this, named](const QString &path) { told << "set aside " + named(path); };
    questions.unshown = [this, named](const QList<UnshownValue> &values, const QString &source) {
        told << QStringLiteral("%1 unshown in %2").arg(values.size()).arg(named(source));
    };
    questions.loadFailed = [this](const QString &) { told << "load failed"; };
    questions.mayImport = [this](WorkModel::Loss loss) {
        told << (loss == WorkModel::Loss::Redo ? "import loses redo" : "import replaces the form");
        return importAnswer;
    };
    questions.mayClear = [this] {
        told << "clear loses redo";
        return clearAnswer;
    };
    // The questions must be in place before startUp(), which already asks about a draft and
    // reports one it set aside.
    model->setQuestions(questions);
    model->startUp();
}

// Writes around the model, which is what lets "elsewhere=B" stand for another program. The record
// has the one member name_en. A failed QVERIFY leaves only this function, so the caller runs on
// until it looks at the test's state.
void TestWorkModel::writeFile(const QString &name)
{
    QVERIFY(writeDataFile(dataFile, serializeRecord({{"name_en", name}}), nullptr));
}

// Reads the file itself rather than asking the model. The outcomes stay apart in the text
// returned: "-" for no file, "<damaged>" for one that cannot be read or parsed, "<missing>" for a
// sound record without the key. An empty text thus means that the member is there and empty.
QString TestWorkModel::member(const QString &path, const QString &key) const
{
    QByteArray bytes;
    FormRecord record;
    if (!QFile::exists(path))
        return "-";
    if (!readDataFile(path, &bytes, nullptr) || !parseRecord(bytes, &record, nullptr))
        return "<damaged>";
    for (const auto &m : record)
        if (m.first == key)
            return m.second;
    return "<missing>";
}

// "name_en=A" a hand edit that leaves the cursor at the end (a drop-down or
// a date has none), "step:name_en=B" a change the program makes for the user, "move=name_en"
// the cursor moved in it, "leave" the focus leaves the field, "pause" a pause
// in the typing, "sync" the draft's wait has passed, "elsewhere=B" another
// program writes the file; "import" and "clear" answer yes to any question
// they ask, "cancelled-import" and "cancelled-clear" no.
void TestWorkModel::run(const QString &event)
{
    // Everything after the first "=", so a value may itself contain one. "gender=" gives the empty
    // text that takes a choice back.
    const QString arg = event.section('=', 1);
    // The prefixed words are tested before the plain "=" branch, which would otherwise take
    // "elsewhere=B" for an edit of a field called "elsewhere".
    if (event.startsWith("elsewhere=")) {
        writeFile(arg);
    } else if (event.startsWith("move=")) {
        // Position 0 is away from the end where the last edit left the cursor, 6 after
        // "name_en=FiledA", so this counts as a real move.
        model->cursorMoved(arg, 0);
    } else if (event.startsWith("step:")) {
        const QString key = event.section('=', 0, 0).mid(5);
        // The change is made inside takeStep(), as a callable. Typing goes the other way round:
        // the form changes first and the model hears of it afterwards.
        model->takeStep(QStringLiteral("拼写"), [&] { form[key] = arg; });
    } else if (event.contains('=')) {
        const QString key = event.section('=', 0, 0);
        // edited() is passed the key and the cursor but no text, so the new text must be in the
        // form before the call.
        form[key] = arg;
        const auto field
            = std::find_if(ALL_FIELDS.cbegin(), ALL_FIELDS.cend(), [&](const FieldSpec &f) { return f.key == key; });
        const bool hasCursor = field->ftype == FieldKind::Line || field->ftype == FieldKind::Text;
        model->edited(key, hasCursor ? int(arg.size()) : -1);
    } else if (event == "leave") {
        model->visitEnded();
    } else if (event == "pause") {
        // qSleep() handles no events: the clock moves on, but no timer of the model fires
        // meanwhile. A draft therefore still needs its own "sync".
        QTest::qSleep(80);
    } else if (event == "clear" || event == "cancelled-clear") {
        clearAnswer = event == "clear";
        model->cleared([this] {
            for (QString &text : form)
                text.clear();
        });
    } else if (event == "import" || event == "cancelled-import") {
        importAnswer = event == "import";
        model->importDataFile();
    } else if (event == "submit") {
        // The test does the window's part here: it writes the file, then hands submitted() the
        // very same bytes. If the write fails, QVERIFY returns and the model is not told of a
        // submit that did not happen.
        const QByteArray bytes
            = serializeRecord(recordOf(FormSnapshot::of([this](const QString &key) { return form.value(key); })));
        QVERIFY(writeDataFile(dataFile, bytes, nullptr));
        model->submitted(bytes);
    } else if (event == "undo") {
        model->undo();
    } else if (event == "redo") {
        model->redo();
    } else if (event == "sync") {
        model->syncDraft();
    } else if (event == "discard") {
        // Giving the work up comes before the close. "close" alone is used where nothing is at
        // stake, and "session-ends" leaves the draft for the next start to offer.
        model->discarded();
        model->closed();
    } else if (event == "session-ends") {
        model->keptForNextStart();
    } else if (event == "close") {
        model->closed();
    } else {
        QFAIL(qPrintable("unknown event " + event));
    }
}

void TestWorkModel::eventOrders_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("inForm"); // name_en at the end
    QTest::addColumn<bool>("asks");      // closing must ask
    QTest::addColumn<QString>("import"); // what Import would now ask: "-", "form" or "redo"
    QTest::addColumn<bool>("replaces");  // a submit may replace the file without asking
    QTest::addColumn<QString>("inFile"); // name_en in the data file, "-" for none
    QTest::addColumn<QString>("inDraft");
    QTest::addColumn<QString>("offered"); // name_en of the draft the next start offers
    // The table in workmodel.h, row for row: a row added here goes there too.
    // clang-format off
    const auto row = [](const char *name, const char *events, const char *inForm, bool asks, const char *import,
                        bool replaces, const char *inFile, const char *inDraft, const char *offered) {
        QTest::newRow(name) << events << inForm << asks << import << replaces << inFile << inDraft << offered;
    };
    // Every row that expects a draft has a "sync" or a "session-ends" among its events. Without
    // one, inDraft is "-" even where closing must ask.
    row("nothing happened",                        "",                                  "Filed", false, "-",    true,  "Filed", "-", "-");
    row("typing, before the draft's wait",         "name_en=A",                         "A",     true,  "form", true,  "Filed", "-", "-");
    row("typing, after the draft's wait",          "name_en=A sync",                    "A",     true,  "form", true,  "Filed", "A", "A");
    // The form is back at "Filed", but undo can still reach "A", so closing asks. The draft saves
    // "A" rather than the form on show, which the data file holds already.
    row("typed and typed back: undo holds it",     "name_en=A name_en=Filed sync",      "Filed", true,  "-",    true,  "Filed", "A", "A");
    row("a choice taken back: nothing to hold",    "gender=X gender= sync",              "Filed", false, "-",    true,  "Filed", "-", "-");
    row("submit removes the draft",                "name_en=A sync submit",             "A",     false, "-",    true,  "A",     "-", "-");
    row("submit ends the steps",                   "name_en=A submit undo sync",        "A",     false, "-",    true,  "A",     "-", "-");
    row("submit ends the steps that hold work too","name_en=A clear name_en=B submit sync", "B", false, "-",    true,  "B",     "-", "-");
    // The submit makes "A" the text to compare with, so "Filed", though it was loaded at first, is
    // now unsaved work.
    row("typing back to the form loaded before a submit", "name_en=A submit name_en=Filed", "Filed", true, "form", true, "A",  "-", "-");
    row("close without submitting removes it",     "name_en=A sync discard",            "A",     false, "form", true,  "Filed", "-", "-");
    row("closed with nothing to lose",             "gender=X gender= close",            "Filed", false, "-",    true,  "Filed", "-", "-");
    row("session ends without a question",         "name_en=A session-ends",            "A",     false, "form", true,  "Filed", "A", "A");
    row("typing after the session's end asks again","name_en=A session-ends name_en=AB","AB",    true,  "form", true,  "Filed", "A", "A");
    row("clear after typing: undo holds it",       "name_en=A clear sync",              "",      true,  "-",    true,  "Filed", "A", "A");
    row("clear of the loaded form",                "clear sync",                        "",      false, "-",    true,  "Filed", "-", "-");
    // After the undo only redo holds "A", and a clear would drop it, hence the question. Refused,
    // "A" stays in redo and goes into the draft; accepted, as in the next row, it is gone and
    // closing has nothing left to ask about.
    row("clear over work in redo, cancelled",      "name_en=A undo cancelled-clear sync", "Filed", true, "redo", true,  "Filed", "A", "A");
    row("clear over work in redo, accepted",       "name_en=A undo clear sync",         "",      false, "-",    true,  "Filed", "-", "-");
    row("undo of the clear",                       "name_en=A clear undo",              "A",     true,  "form", true,  "Filed", "-", "-");
    row("typing undone: redo holds it",            "name_en=A leave undo sync",         "Filed", true,  "redo", true,  "Filed", "A", "A");
    row("undone without leaving the field",        "name_en=A undo sync",               "Filed", true,  "redo", true,  "Filed", "A", "A");
    row("typing undone and redone",                "name_en=A leave undo redo",         "A",     true,  "form", true,  "Filed", "-", "-");
    // This draft is there for the sake of school=X. Only name_en is looked at, so it reads
    // "Filed", where "-" would mean no draft at all.
    row("typing after undo drops the redo",        "name_en=A leave undo school=X sync","Filed", true,  "form", true,  "Filed", "Filed", "Filed");
    row("a run of typing undone at once",          "name_en=FiledC name_en=FiledCh name_en=FiledCha undo", "Filed", true, "redo", true, "Filed", "-", "-");
    row("a run of deleting undone at once",        "name_en=File name_en=Fil undo",     "Filed", true,  "redo", true,  "Filed", "-", "-");
    row("a pause ends the run",                    "name_en=FiledC name_en=FiledCh pause name_en=FiledCha undo", "FiledCh", true, "redo", true, "Filed", "-", "-");
    // Redo holds only "Filed" here, the loaded text, so an import would ask about the form. In the
    // row above redo holds "FiledCha", work found nowhere else, and that loss is the one reported.
    row("deleting after typing is a run of its own","name_en=Filedx name_en=Filed undo", "Filedx", true, "form", true,  "Filed", "-", "-");
    row("typing after deleting is one of its own", "name_en=File name_en=Filex undo",   "File",  true,  "redo", true,  "Filed", "-", "-");
    // "S" replaces all of "FiledX" and starts a run, "Se" joins it, and one undo brings "FiledX"
    // back.
    row("typing over a selection undone at once",  "name_en=FiledX name_en=S name_en=Se undo", "FiledX", true, "redo", true, "Filed", "-", "-");
    row("a paste is a step of its own",            "name_en=FiledC name_en=FiledCTaiMan undo", "FiledC", true, "redo", true, "Filed", "-", "-");
    // "FiledAB" adds two letters to "Filed" at once, which counts as a paste; the single "x" after
    // it starts a new run.
    row("typing after a paste is one of its own",  "name_en=FiledAB name_en=FiledABx undo", "FiledAB", true, "redo", true, "Filed", "-", "-");
    row("a step taken for the user ends the run",  "name_en=FiledA step:name_en=FiledB undo", "FiledA", true, "redo", true, "Filed", "-", "-");
    row("a moved cursor ends the run",             "name_en=FiledA move=name_en name_en=FiledAB undo", "FiledA", true, "redo", true, "Filed", "-", "-");
    row("leaving ends the run",                    "name_en=FiledA leave name_en=FiledAB undo", "FiledA", true, "redo", true, "Filed", "-", "-");
    row("changed elsewhere",                       "elsewhere=B",                       "Filed", false, "-",    false, "B",     "-", "-");
    row("changed elsewhere, import",               "elsewhere=B import",                "B",     false, "-",    true,  "B",     "-", "-");
    row("changed elsewhere, import cancelled",     "name_en=A elsewhere=B cancelled-import", "A", true, "form", false, "B",     "-", "-");
    row("import over typing, undone",              "name_en=A elsewhere=B import undo", "A",     true,  "form", true,  "B",     "-", "-");
    row("import over typing: undo holds it",       "name_en=A elsewhere=B import sync", "B",     true,  "-",    true,  "B",     "A", "A");
    row("import over work in redo, cancelled",     "name_en=A undo elsewhere=B cancelled-import sync", "Filed", true, "redo", false, "B", "A", "A");
    row("import over work in redo, accepted",      "name_en=A undo elsewhere=B import sync", "B", false, "-",   true,  "B",     "-", "-");
    // The running model still asks, since it loaded "Filed". The next start loads "A" from the
    // data file, finds the same in the draft and offers nothing.
    row("a draft the data file caught up with",    "name_en=A sync elsewhere=A",        "A",     true,  "form", false, "A",     "A", "-");
    // clang-format on
}

void TestWorkModel::eventOrders()
{
    QFETCH(QString, events);
    QFETCH(QString, inForm);
    QFETCH(bool, asks);
    QFETCH(QString, import);
    QFETCH(bool, replaces);
    QFETCH(QString, inFile);
    QFETCH(QString, inDraft);
    QFETCH(QString, offered);
    // Skipping empty parts makes the first row's empty text no event at all. Words are split at
    // spaces, so a value in the table cannot contain one.
    for (const QString &event : events.split(' ', Qt::SkipEmptyParts)) {
        run(event);
        // A QVERIFY or QFAIL in run() returns from run() only; without this check the row would go
        // on with a half-done order of events.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(form.value("name_en"), inForm);
    QCOMPARE(model->closeMustAsk(), asks);
    const WorkModel::Loss loss = model->importWouldLose();
    QCOMPARE(loss == WorkModel::Loss::Redo ? "redo" : loss == WorkModel::Loss::Form ? "form" : "-", import);
    QCOMPARE(model->dataFileChange() == DataFileWatch::Change::None, replaces);
    QCOMPARE(member(dataFile, "name_en"), inFile);
    // Writes of the draft have to be over before its file is read, or the comparison could see the
    // state before the last "sync".
    model->draftWriter().finish();
    QCOMPARE(member(model->draftFile(), "name_en"), inDraft);

    // A crash: the model goes without being told, and the program starts again.
    model.reset();
    // Called without an argument, so a draft that is offered gets declined. offeredDraft still
    // records what it held, and the file must be gone in either case.
    start();
    QCOMPARE(offeredDraft, offered);
    model->draftWriter().finish();
    QVERIFY2(!QFile::exists(model->draftFile()), "a declined or unoffered draft is removed");
    QCOMPARE(member(dataFile, "name_en"), inFile);
}

void TestWorkModel::typingIsOneStepPerVisit()
{
    QSignalSpy history(model.get(), &WorkModel::historyChanged);
    // Four steps: "Chan" up to the leave, "Chan T" on the second visit, the school, and "Chan Tai"
    // on the third. No "leave" stands before school=HKU, so an edit in another field must end the
    // run too.
    for (const QString &event :
         QStringList{"name_en=C", "name_en=Ch", "name_en=Cha", "name_en=Chan", "leave", "name_en=Chan ",
                     "name_en=Chan T", "school=HKU", "name_en=Chan Ta", "name_en=Chan Tai"})
        run(event);
    QCOMPARE(model->undoText(), QStringLiteral("修改“英文姓名”"));
    QStringList walked;
    while (model->canUndo()) {
        model->undo();
        walked << form["name_en"] + "|" + form["school"];
    }
    // "Chan" typed over the whole of "Filed" is one step, as in a text editor.
    QCOMPARE(walked, QStringList({"Chan T|HKU", "Chan T|", "Chan|", "Filed|"}));
    // With everything undone, the next redo is the first step, which was also made in name_en,
    // hence the same text as for undo above.
    QCOMPARE(model->redoText(), QStringLiteral("修改“英文姓名”"));
    // Typing while steps wait to be redone throws them away, as editors do.
    run("school=X");
    QVERIFY(!model->canRedo());
    QVERIFY(history.count() > 0);
}

void TestWorkModel::undoTellsWhatItChanged_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("cursor"); // where the change ends in the first of keys
    QTest::newRow("typing undone") << "name_en=FiledC name_en=FiledCh undo" << QStringList{"name_en"} << 5;
    QTest::newRow("typing over a selection undone") << "name_en=S name_en=Se undo" << QStringList{"name_en"} << 5;
    // Undo puts the "l" back between "Fi" and "ed", so the change ends at 3, not at the end of the
    // field.
    QTest::newRow("a deletion inside undone") << "name_en=Fied undo" << QStringList{"name_en"} << 3;
    QTest::newRow("typing redone") << "name_en=FiledC leave undo redo" << QStringList{"name_en"} << 6;
    // The clear emptied both fields. The cursor belongs to the first key in form order: 5 is the
    // end of "Filed", although school was the field typed in.
    QTest::newRow("a clear undone, fields in form order")
        << "school=HKU clear undo" << QStringList{"name_en", "school"} << 5;
}

// The one place where the window learns which field an undo or redo changed.
void TestWorkModel::undoTellsWhatItChanged()
{
    QFETCH(QString, events);
    QFETCH(QStringList, keys);
    QFETCH(int, cursor);
    QList<WorkModel::Change> told;
    // Overwritten at each historyChanged: those sent while typing find told empty and leave it
    // false, so it ends true only if restored came before the last one.
    bool enabledAfter = false;
    connect(model.get(), &WorkModel::restored, this, [&](const WorkModel::Change &change) { told << change; });
    // Told before the buttons are, so that the focus can leave one that goes disabled first.
    connect(model.get(), &WorkModel::historyChanged, this, [&] { enabledAfter = !told.isEmpty(); });
    for (const QString &event : events.split(' '))
        run(event);
    // One signal for each undo or redo, so "typing redone" gives two; the checks below look at the
    // last.
    QCOMPARE(told.size(), events.count("undo") + events.count("redo"));
    QCOMPARE(told.last().keys, keys);
    QCOMPARE(told.last().cursor, cursor);
    QVERIFY(enabledAfter);
}

void TestWorkModel::draftIsWrittenOnceAfterTheFirstEdit()
{
    model->setDraftDelay(50);
    QSignalSpy written(model.get(), &WorkModel::draftWritten);
    // Steady typing, with pauses far shorter than the wait, still gets drafts;
    // a wait started again at every key would never end.
    QElapsedTimer clock;
    clock.start();
    int edits = 0;
    while (written.count() < 3 && clock.elapsed() < 10000) {
        // The length runs from 1 to 50 and differs from one edit to the next: edit 1 gives 2
        // letters, edit 49 gives 50, edit 50 gives 1. Each pass thus really changes the form.
        run(QStringLiteral("remarks=%1").arg(QString(++edits % 50 + 1, 'x')));
        // Unlike qSleep(), qWait() runs the event loop, which the draft's timer needs in order to
        // fire.
        QTest::qWait(5);
    }
    QCOMPARE(written.count(), 3);
    // Nor a draft for every key.
    QVERIFY2(edits > 2 * written.count(), qPrintable(QString::number(edits)));
    // Nothing new to write: no second write of the same form.
    QTRY_VERIFY(!model->draftPending());
    // Counted only once nothing is pending, because the loop can stop with edits that no draft
    // holds yet; their write would otherwise be taken for a second one.
    const int settled = written.count();
    model->syncDraft();
    model->draftWriter().finish();
    QCOMPARE(written.count(), settled);
    QCOMPARE(member(model->draftFile(), "remarks"), form["remarks"]);
#ifdef Q_OS_UNIX
    QCOMPARE(QFile::permissions(model->draftFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
}

void TestWorkModel::draftAtStart_data()
{
    QTest::addColumn<QByteArray>("draft");
    QTest::addColumn<bool>("restore"); // the answer to the draft's question, if asked
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("shows");   // name_en once started
    QTest::addColumn<bool>("draftStays"); // at the draft's own path
    QTest::addColumn<bool>("keptAside");  // as it was, under a dated name
    const QStringList offered{"draft offered"};
    // Restored work is still not submitted, so its draft stays at its own path.
    QTest::newRow("ordinary, restored") << QByteArray(R"({"name_en": "Drafted"})") << true << offered << "Drafted"
                                        << true << false;
    QTest::newRow("ordinary, declined") << QByteArray(R"({"name_en": "Drafted"})") << false << offered << "Filed"
                                        << false << false;
    QTest::newRow("the data file's form")
        << QByteArray(R"({"name_en": "Filed"})") << true << QStringList() << "Filed" << false << false;
    QTest::newRow("damaged") << QByteArray(R"({"name_en": "Dra)") << true << QStringList{"set aside <aside>"} << "Filed"
                             << false << true;
    // The filling alone is as long as the limit, so the text around it takes the file over. The
    // JSON is well formed, which leaves the size as the only ground for setting it aside.
    QTest::newRow("over the size limit") << QByteArray(R"({"remarks": ")") + QByteArray(MAX_DATA_FILE_SIZE, 'x')
                                                + QByteArray(R"("})")
                                         << true << QStringList{"set aside <aside>"} << "Filed" << false << true;
    const QStringList unshown{"draft offered", "1 unshown in <aside>"};
    // The name equals the filed one, but the extra member makes the draft differ, so it is
    // offered. The form has no place for "future", so the original is kept under a dated name.
    QTest::newRow("a member the form lacks")
        << QByteArray(R"({"name_en": "Filed", "future": "x"})") << true << unshown << "Filed" << false << true;
    QTest::newRow("an option the list lacks") << QByteArray(R"({"name_en": "Drafted", "gender": "X Other"})") << true
                                              << unshown << "Drafted" << false << true;
    // The draft has no name_en, and the form goes on showing "Filed" from the data file.
    QTest::newRow("a date in another form")
        << QByteArray(R"({"dob": "17/05/1990"})") << true << unshown << "Filed" << false << true;
    // A declined draft is not kept aside, even with a member the form could not show.
    QTest::newRow("a member the form lacks, declined")
        << QByteArray(R"({"future": "x"})") << false << offered << "Filed" << false << false;
}

void TestWorkModel::draftAtStart()
{
    QFETCH(QByteArray, draft);
    QFETCH(bool, restore);
    QFETCH(QStringList, told);
    QFETCH(QString, shows);
    QFETCH(bool, draftStays);
    QFETCH(bool, keptAside);
    // init() has already started a model here. It serves to name the draft's path and is then
    // dropped, so that the second start finds the file as a former run would have left it.
    QFile file(model->draftFile());
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(draft) == draft.size());
    file.close();
    model.reset();
    start(restore);
    QCOMPARE(this->told, told);
    QCOMPARE(form.value("name_en"), shows);
    model->draftWriter().finish();
    QCOMPARE(QFile::exists(model->draftFile()), draftStays);
    const QStringList aside = QDir(dir->path()).entryList({"hk_app_data.draft-*.json"}, QDir::Files);
    QCOMPARE(aside.size(), keptAside ? 1 : 0);
    if (keptAside) {
        QFile copy(QDir(dir->path()).filePath(aside.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Compared byte for byte, since a damaged draft could not be compared as a record.
        QVERIFY(copy.readAll() == draft);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWorkModel)
#include "tst_workmodel.moc"
