#include "form/schema.h"
#include "storage/workmodel.h"

#include <QDir>
#include <QFile>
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
    void draftIsWrittenOnceAfterTheFirstEdit();

private:
    void start();
    void run(const QString &event);
    QString member(const QString &path, const QString &key) const;
    void writeFile(const QString &name);

    std::unique_ptr<QTemporaryDir> dir;
    QString dataFile;
    QHash<QString, QString> form;
    std::unique_ptr<WorkModel> model;
};

void TestWorkModel::init()
{
    dir = std::make_unique<QTemporaryDir>();
    dataFile = dir->filePath("hk_app_data.json");
    writeFile("Filed");
    start();
}

// A start of the window: a fresh form, then the data file loaded into it.
void TestWorkModel::start()
{
    form.clear();
    for (const FieldSpec &f : ALL_FIELDS)
        form[f.key] = QString();
    model = std::make_unique<WorkModel>(
        dataFile, [this](const QString &key) { return form.value(key); },
        [this](const QString &key, const QString &text) { form[key] = text; });
    model->started();
    QByteArray bytes;
    FormRecord record;
    QVERIFY(readDataFile(dataFile, &bytes, nullptr) && parseRecord(bytes, &record, nullptr));
    model->loaded(bytes, [&] {
        for (const auto &m : record)
            form[m.first] = m.second;
    });
}

void TestWorkModel::writeFile(const QString &name)
{
    FormRecord record;
    for (const FieldSpec &f : ALL_FIELDS)
        record.append({f.key, f.key == "name_en" ? name : QString()});
    QVERIFY(writeDataFile(dataFile, serializeRecord(record), nullptr));
}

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

// "name_en=A" a hand edit, "leave" the focus leaves the field, "sync" the
// draft's wait has passed, "elsewhere=B" another program writes the file.
void TestWorkModel::run(const QString &event)
{
    const QString arg = event.section('=', 1);
    if (event.startsWith("elsewhere=")) {
        writeFile(arg);
    } else if (event.contains('=')) {
        const QString key = event.section('=', 0, 0);
        form[key] = arg;
        model->edited(key);
    } else if (event == "leave") {
        model->visitEnded();
    } else if (event == "clear") {
        model->cleared([this] {
            for (QString &text : form)
                text.clear();
        });
    } else if (event == "import") {
        QByteArray bytes;
        FormRecord record;
        QVERIFY(readDataFile(dataFile, &bytes, nullptr) && parseRecord(bytes, &record, nullptr));
        model->imported(bytes, [&] {
            for (const auto &m : record)
                form[m.first] = m.second;
        });
    } else if (event == "cancelled-import") {
        model->importCancelled();
    } else if (event == "submit") {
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
    QTest::addColumn<bool>("replaces");  // a submit may replace the file without asking
    QTest::addColumn<QString>("inFile"); // name_en in the data file, "-" for none
    QTest::addColumn<QString>("inDraft");
    QTest::addColumn<QString>("offered"); // name_en of the draft the next start offers
    // clang-format off
    const auto row = [](const char *name, const char *events, const char *inForm, bool asks, bool replaces,
                        const char *inFile, const char *inDraft, const char *offered) {
        QTest::newRow(name) << events << inForm << asks << replaces << inFile << inDraft << offered;
    };
    row("nothing happened",                        "",                                  "Filed", false, true,  "Filed", "-", "-");
    row("typing, before the draft's wait",         "name_en=A",                         "A",     true,  true,  "Filed", "-", "-");
    row("typing, after the draft's wait",          "name_en=A sync",                    "A",     true,  true,  "Filed", "A", "A");
    row("typed and typed back",                    "name_en=A name_en=Filed sync",      "Filed", false, true,  "Filed", "-", "-");
    row("draft goes when the typing is taken back","name_en=A sync name_en=Filed sync", "Filed", false, true,  "Filed", "-", "-");
    row("submit removes the draft",                "name_en=A sync submit",             "A",     false, true,  "A",     "-", "-");
    row("close without submitting removes it",     "name_en=A sync discard",            "A",     false, true,  "Filed", "-", "-");
    row("closed with nothing to lose",             "name_en=A name_en=Filed close",     "Filed", false, true,  "Filed", "-", "-");
    row("session ends without a question",         "name_en=A session-ends",            "A",     false, true,  "Filed", "A", "A");
    row("typing after the session's end asks again","name_en=A session-ends name_en=B", "B",     true,  true,  "Filed", "A", "A");
    row("clear after typing: undo holds it",       "name_en=A clear sync",              "",      true,  true,  "Filed", "A", "A");
    row("clear of the loaded form",                "clear sync",                        "",      false, true,  "Filed", "-", "-");
    row("undo of the clear",                       "name_en=A clear undo",              "A",     true,  true,  "Filed", "-", "-");
    row("typing undone: redo holds it",            "name_en=A leave undo sync",         "Filed", true,  true,  "Filed", "A", "A");
    row("typing undone and redone",                "name_en=A leave undo redo",         "A",     true,  true,  "Filed", "-", "-");
    row("undo of an edit the editor took back",    "name_en=A name_en=Filed leave undo","Filed", false, true,  "Filed", "-", "-");
    row("changed elsewhere",                       "elsewhere=B",                       "Filed", false, false, "B",     "-", "-");
    row("changed elsewhere, import",               "elsewhere=B import",                "B",     false, true,  "B",     "-", "-");
    row("changed elsewhere, import cancelled",     "name_en=A elsewhere=B cancelled-import", "A", true, false, "B",     "-", "-");
    row("import over typing, undone",              "name_en=A elsewhere=B import undo", "A",     true,  true,  "B",     "-", "-");
    row("import over typing: undo holds it",       "name_en=A elsewhere=B import sync", "B",     true,  true,  "B",     "A", "A");
    row("a draft the data file caught up with",    "name_en=A sync elsewhere=A",        "A",     true,  false, "A",     "A", "-");
    // clang-format on
}

void TestWorkModel::eventOrders()
{
    QFETCH(QString, events);
    QFETCH(QString, inForm);
    QFETCH(bool, asks);
    QFETCH(bool, replaces);
    QFETCH(QString, inFile);
    QFETCH(QString, inDraft);
    QFETCH(QString, offered);
    for (const QString &event : events.split(' ', Qt::SkipEmptyParts)) {
        run(event);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(form.value("name_en"), inForm);
    QCOMPARE(model->closeMustAsk(), asks);
    QCOMPARE(model->dataFileChange() == DataFileWatch::Change::None, replaces);
    QCOMPARE(member(dataFile, "name_en"), inFile);
    model->draftWriter().finish();
    QCOMPARE(member(model->draftFile(), "name_en"), inDraft);

    // A crash: the model goes without being told, and the program starts again.
    model.reset();
    start();
    FormRecord draft;
    const bool isOffered = model->draftToOffer(&draft);
    QString offeredName = "-";
    for (const auto &m : draft)
        if (isOffered && m.first == "name_en")
            offeredName = m.second;
    QCOMPARE(offeredName, offered);
    model->draftWriter().finish();
    if (!isOffered)
        QVERIFY2(!QFile::exists(model->draftFile()), "a draft that is not offered is removed");
    QCOMPARE(member(dataFile, "name_en"), inFile);
}

void TestWorkModel::typingIsOneStepPerVisit()
{
    QSignalSpy history(model.get(), &WorkModel::historyChanged);
    for (const QString &event : QStringList{"name_en=C", "name_en=Ch", "name_en=Chan", "leave", "name_en=Chan T",
                                            "school=HKU", "name_en=Chan Tai"})
        run(event);
    QCOMPARE(model->undoText(), QStringLiteral("修改“英文姓名”"));
    QStringList walked;
    while (model->canUndo()) {
        model->undo();
        walked << form["name_en"] + "|" + form["school"];
    }
    QCOMPARE(walked, QStringList({"Chan T|HKU", "Chan T|", "Chan|", "Filed|"}));
    QCOMPARE(model->redoText(), QStringLiteral("修改“英文姓名”"));
    // Typing while steps wait to be redone throws them away, as editors do.
    run("school=X");
    QVERIFY(!model->canRedo());
    QVERIFY(history.count() > 0);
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
        run(QStringLiteral("remarks=%1").arg(QString(++edits % 50 + 1, 'x')));
        QTest::qWait(5);
    }
    QCOMPARE(written.count(), 3);
    // Nor a draft for every key.
    QVERIFY2(edits > 2 * written.count(), qPrintable(QString::number(edits)));
    // Nothing new to write: no second write of the same form.
    QTRY_VERIFY(!model->draftPending());
    const int settled = written.count();
    model->syncDraft();
    model->draftWriter().finish();
    QCOMPARE(written.count(), settled);
    QCOMPARE(member(model->draftFile(), "remarks"), form["remarks"]);
#ifdef Q_OS_UNIX
    QCOMPARE(QFile::permissions(model->draftFile()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
}

QTEST_GUILESS_MAIN(TestWorkModel)
#include "tst_workmodel.moc"
