/*
 * Keeps the history of the form, its draft on disk and the knowledge of what the data file holds.
 * The form is reached through two functions, content to read and put to write; steps holds whole
 * forms before and after each change, and position counts the steps now applied. A form counts as
 * work unless it is in unworked, the list of forms that are fresh, loaded, cleared or submitted,
 * and that test decides both what is drafted and when to ask. startUp() comes first, with the
 * questions already set; after it each change passes through changed(), which has syncDraft() run
 * a little later.
 */
#include "storage/workmodel.h"

#include "diskfile.h"
#include "form/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// Each step holds the whole form twice, but the texts are shared with the
// editors and with the neighbouring steps until they change.
constexpr int MAX_STEPS = 100;

// A ceiling on the wait, not a pause in typing: changed() does not restart a running timer. With
// changes at 0 and 1500 ms, the draft is synced at 2000 ms and holds both.
constexpr int DRAFT_DELAY_MS = 2000;

QString typingText(const QString &key)
{
    for (const FieldSpec &f : ALL_FIELDS) {
        if (f.key == key)
            return QStringLiteral("修改“%1”").arg(f.zh);
    }
    return {};
}

// The form a record gives when it is put over base: fields it lacks keep base's text.
FormSnapshot over(const FormSnapshot &base, const FormRecord &record)
{
    FormSnapshot form = base;
    for (const auto &member : record)
        form = form.with(member.first, member.second);
    return form.trimmed();
}

// The members of record that are no field of the form.
QSet<QString> foreignMembers(const FormRecord &record)
{
    QSet<QString> set;
    for (const UnshownValue &v : unshownValues(record)) {
        if (v.label.isEmpty())
            set.insert(v.key + QLatin1Char('\n') + v.value);
    }
    return set;
}

// Where now differs from was, their common start and end left out.
struct TextEdit
{
    // at is the same index in both texts; removed counts characters of the old text from there,
    // inserted those of the new.
    int at, removed, inserted;
};

TextEdit editBetween(const QString &was, const QString &now)
{
    const QChar *a = was.constData();
    const QChar *b = now.constData();
    const int shorter = int(std::min(was.size(), now.size()));
    const int start = int(std::mismatch(a, a + shorter, b).first - a);
    const auto aEnd = std::make_reverse_iterator(a + was.size());
    const auto bEnd = std::make_reverse_iterator(b + now.size());
    // The common end may not reach back into the common start, hence the limit shorter - start.
    // From "aa" to "aaa" start is 2 and the limit 0, giving {2, 0, 1}; without it the end would
    // count 2 and removed would be -2. From "abcd" to "abXd" the result is {2, 1, 1}.
    const int end = int(std::mismatch(aEnd, aEnd + (shorter - start), bEnd).first - aEnd);
    return {start, int(was.size()) - start - end, int(now.size()) - start - end};
}

WorkModel::Change changeBetween(const FormSnapshot &from, const FormSnapshot &to)
{
    WorkModel::Change change;
    for (const FieldSpec &f : ALL_FIELDS) {
        const QString was = from.text(f.key);
        const QString now = to.text(f.key);
        if (was == now)
            continue;
        // The cursor belongs to the first changed field in the order of ALL_FIELDS and lands
        // behind the text put in: from "abXd" to "abcd" it is 2 + 1 = 3.
        if (change.keys.isEmpty()) {
            const TextEdit edit = editBetween(was, now);
            change.cursor = edit.at + edit.inserted;
        }
        change.keys << f.key;
    }
    return change;
}

} // namespace

QString dataFileIn(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("hk_app_data.json"));
}

QString draftBeside(const QString &dataFile)
{
    return QFileInfo(dataFile).dir().filePath(QStringLiteral("hk_app_data.draft.json"));
}

QString openedAnywayDraftBeside(const QString &dataFile)
{
    return QFileInfo(dataFile).dir().filePath(QStringLiteral("hk_app_data.draft.opened-anyway.json"));
}

// Gives the draft left under the other name the usual draft's name, so that a startUp() after this
// finds it. A draft already there is not replaced; the left one then stays where it is.
void takeInOpenedAnywayDraft(const QString &dataFile)
{
    const QString left = openedAnywayDraftBeside(dataFile);
    QString reason;
    bool taken = false;
    if (pathKind(left) == PathKind::File)
        renameWithoutReplacing(left, draftBeside(dataFile), &reason, &taken);
}

// Holds a member for each field, empty ones too, in the order of ALL_FIELDS. Members that are no
// field of the form are not carried over.
FormRecord recordOf(const FormSnapshot &values)
{
    FormRecord record;
    for (const FieldSpec &f : ALL_FIELDS)
        record.append({f.key, values.text(f.key)});
    return record;
}

WorkModel::WorkModel(const QString &dataFile, const QString &draftFile, FormSnapshot::Reader content,
                     FormSnapshot::Writer put, QObject *parent)
    : QObject(parent)
    , dataFile(dataFile)
    , draft(draftFile)
    , content(std::move(content))
    , put(std::move(put))
{
    draftTimer.setSingleShot(true);
    draftTimer.setInterval(DRAFT_DELAY_MS);
    connect(&draftTimer, &QTimer::timeout, this, &WorkModel::syncDraft);
    connect(&writer, &DraftWriter::written, this, [this](const QString &, const QString &trouble) {
        if (trouble.isEmpty())
            emit draftWritten();
        else
            drafted = FormSnapshot(); // the next sync tries again
    });
}

WorkModel::Applying::Applying(WorkModel &model)
    : model(model)
    , was(model.applying)
{
    // The earlier value is put back at the end instead of false, so an Applying inside another
    // does not let edited() take the outer one's changes for typing.
    model.applying = true;
}

WorkModel::Applying::~Applying()
{
    model.applying = was;
}

void WorkModel::startUp()
{
    phase = Phase::Starting;
    // The reads and renames below go straight to the disk, so jobs still queued for the draft must
    // be done first.
    writer.finish();
    shown = read();
    // The first entry has to be the fresh form: isDataFiles() and submitted() both fetch it with
    // unworked.first().
    unworked = {shown.trimmed()};
    file.rememberNoFile();
    forget();

    // The draft first: it is what the last run did not submit, and its
    // question comes before the data file's boxes.
    FormRecord drafted;
    bool restoring = false;
    if (draftOnDisk()) {
        const FileRead got = readFile(draft);
        if (got.state != FileRead::Read) {
            const QString aside = setDraftAside();
            if (ask.draftSetAside)
                ask.draftSetAside(aside.isEmpty() ? draft : aside);
        } else if (isDataFiles(got.record)) {
            // The draft says nothing the data file does not, so it goes without a question.
            removeDraft();
        } else {
            restoring = ask.restoreDraft && ask.restoreDraft(draft);
            if (restoring)
                drafted = got.record;
            else
                removeDraft();
        }
    }

    const FileRead got = readFile(dataFile);
    if (got.state == FileRead::Missing) {
        file.rememberNoFile();
    } else if (got.state == FileRead::Unread) {
        file.rememberUnread();
        if (ask.loadFailed)
            ask.loadFailed(got.error);
    } else {
        {
            // Filling sets off the editors' change signals; under Applying they do not become undo
            // steps.
            const Applying applying(*this);
            fill(got.record);
        }
        if (ask.filled)
            ask.filled();
        shown = read();
        unworked.append(shown.trimmed());
        file.remember(got.bytes);
        const QList<UnshownValue> unshown = unshownValues(got.record);
        if (!unshown.isEmpty() && ask.unshown)
            ask.unshown(unshown, dataFile);
    }
    phase = Phase::Open;

    if (restoring) {
        // What the form cannot show would be lost with the draft: its copy stays.
        const QList<UnshownValue> unshown = unshownValues(drafted);
        const QString kept = unshown.isEmpty() ? QString() : setDraftAside();
        // Done as a step on top of the data file's form, so Undo leads from the restored draft
        // back to what was last submitted.
        replace(QStringLiteral("恢复草稿"), [&] { fill(drafted); });
        if (ask.filled)
            ask.filled();
        if (unshown.isEmpty()) {
            // The draft file holds this form already.
            draftTimer.stop();
            // The local drafted hides the member, hence this->. With the member set and the timer
            // stopped, the same form is not written again.
            this->drafted = shown.trimmed();
        }
        if (!unshown.isEmpty() && ask.unshown)
            ask.unshown(unshown, kept.isEmpty() ? draft : kept);
    }
}

void WorkModel::importDataFile()
{
    const FileRead got = readFile(dataFile);
    if (got.state == FileRead::Missing) {
        file.rememberNoFile();
        if (ask.nothingToImport)
            ask.nothingToImport();
        return;
    }
    if (got.state == FileRead::Unread) {
        file.rememberUnread();
        if (ask.loadFailed)
            ask.loadFailed(got.error);
        return;
    }
    // Asked after the file has been read, so the user is not troubled over an import that cannot
    // happen. Without a mayImport question, an import that would lose something is refused.
    if (const Loss loss = importWouldLose(); loss != Loss::Nothing && !(ask.mayImport && ask.mayImport(loss)))
        return;
    replace(QStringLiteral("导入"), [&] { fill(got.record); });
    if (ask.filled)
        ask.filled();
    unworked.append(shown.trimmed());
    // Only now: a cancelled import has not brought the file into the form.
    file.remember(got.bytes);
    const QList<UnshownValue> unshown = unshownValues(got.record);
    if (!unshown.isEmpty() && ask.unshown)
        ask.unshown(unshown, dataFile);
}

void WorkModel::cleared(const std::function<void()> &clear)
{
    // The present form needs no question, since it becomes an undo step. Steps waiting for Redo
    // would be erased by the new step, so those are asked about.
    if (redoHoldsWork() && !(ask.mayClear && ask.mayClear()))
        return;
    replace(QStringLiteral("清空"), clear);
    unworked.append(shown.trimmed());
}

// Unlike cleared(), this adds nothing to unworked, so the result counts as work unless it matches
// a form already listed.
void WorkModel::amended(const QString &text, const std::function<void()> &change)
{
    replace(text, change);
}

void WorkModel::edited(const QString &key, int cursor)
{
    if (applying || phase == Phase::Starting)
        return;
    const QString was = shown.text(key);
    const QString now = content(key);
    if (now == was)
        return;
    Kind kind = Kind::Typing;
    bool ownStep = false;
    if (cursor >= 0) {
        const TextEdit edit = editBetween(was, now);
        // "ab" to "abc" is Typing, "abc" to "ab" is Deleting, and two or more characters at once
        // are Pasted. "abc" to "aXc" is Typing too, but as a replacement it starts its own step,
        // which further typing may then join. A negative cursor skips all this and counts as
        // Typing.
        kind = edit.inserted > 1 ? Kind::Pasted : edit.inserted == 0 ? Kind::Deleting : Kind::Typing;
        ownStep = kind == Kind::Pasted || (edit.removed > 0 && edit.inserted > 0);
    }
    const FormSnapshot next = shown.with(key, now);
    if (!ownStep && run && run->key == key && run->kind == kind && !run->since.hasExpired(typingPause)) {
        // While a run is open its step is the last one and position equals steps.size(). Undo,
        // redo and replace() end the run first to keep this true.
        steps[position - 1].after = next;
    } else {
        // Before push(), since endRun() may take away the last step if it came to nothing.
        endRun();
        push({typingText(key), shown, next});
        run = Run{key, kind, cursor, {}};
    }
    run->cursor = cursor;
    run->since.start();
    shown = next;
    changed();
}

void WorkModel::cursorMoved(const QString &key, int cursor)
{
    // A text box moves its cursor before it tells of the text that moved it.
    if (run && run->key == key && run->cursor != cursor && !applying && content(key) == shown.text(key))
        endRun();
}

void WorkModel::visitEnded()
{
    endRun();
}

void WorkModel::submitted(const QByteArray &bytes)
{
    endRun();
    shown = read();
    // The file now holds this form. The forms between runs of typing before
    // it would all count as work if undo could still reach them, and closing
    // would ask after every submit: the steps end here.
    unworked = {unworked.first(), shown.trimmed()};
    file.remember(bytes);
    forget();
    phase = Phase::Open;
    // Comes after forget(): with the old steps gone no work is left to find, and the draft is
    // removed. Earlier, a step could have been written out as a draft again.
    syncDraft();
}

void WorkModel::discarded()
{
    draftTimer.stop();
    removeDraft();
    // Settled keeps closeMustAsk() from asking again and closed() from writing the draft anew. The
    // next change sets the phase back to Open.
    phase = Phase::Settled;
}

void WorkModel::keptForNextStart()
{
    syncDraft();
    phase = Phase::Settled;
}

void WorkModel::closed()
{
    draftTimer.stop();
    // Settled: the draft was removed at the user's word, or written just now.
    if (phase != Phase::Settled)
        syncDraft();
}

bool WorkModel::hasUnsubmittedChanges() const
{
    return isWork(read());
}

bool WorkModel::closeMustAsk() const
{
    if (phase == Phase::Settled)
        return false;
    if (hasUnsubmittedChanges())
        return true;
    // Work may lie only in the history: a name typed and then undone leaves the form fresh, but
    // steps[0].after still holds it.
    for (const Step &step : steps) {
        if (isWork(step.before) || isWork(step.after))
            return true;
    }
    return false;
}

WorkModel::Loss WorkModel::importWouldLose() const
{
    // Redo comes first even if the form has changes too, because an import keeps the form as an
    // undo step but erases the steps ahead.
    if (redoHoldsWork())
        return Loss::Redo;
    return hasUnsubmittedChanges() ? Loss::Form : Loss::Nothing;
}

void WorkModel::undo()
{
    endRun();
    if (position == 0)
        return;
    --position;
    // Compared before restore(), which sets shown to the new form and would leave no difference to
    // report.
    const Change change = changeBetween(shown, steps[position].before);
    restore(steps[position].before);
    emit restored(change);
    emit historyChanged();
}

void WorkModel::redo()
{
    endRun();
    if (position == steps.size())
        return;
    // The step to redo is steps[position], so position moves on only after it has been used.
    const Change change = changeBetween(shown, steps[position].after);
    restore(steps[position].after);
    ++position;
    emit restored(change);
    emit historyChanged();
}

void WorkModel::syncDraft()
{
    draftTimer.stop();
    // The form as it stands, or else the nearest step that holds work, so
    // that typing taken away by a Clear or an undo still survives a crash.
    FormSnapshot work;
    const FormSnapshot now = read();
    if (isWork(now)) {
        work = now;
    } else {
        // Nearest first. After typing and then Clear, position is 2 and steps[1].before has the
        // text; after typing and then Undo, position is 0, this loop finds nothing and the next
        // takes steps[0].after.
        for (int i = position - 1; i >= 0 && work.isEmpty(); --i) {
            if (isWork(steps[i].before))
                work = steps[i].before;
        }
        for (int i = position; i < steps.size() && work.isEmpty(); ++i) {
            if (isWork(steps[i].after))
                work = steps[i].after;
        }
    }
    if (work.isEmpty()) {
        // Nothing this window can reach holds work: the draft is this
        // window's own copy of forms that hold none.
        removeDraft();
        return;
    }
    const FormSnapshot values = work.trimmed();
    if (values == drafted && draftOnDisk())
        return;
    writeDraft(serializeRecord(recordOf(values)));
    // Set when the write is queued, not when it is done; if it fails, the handler in the
    // constructor empties it so that the next sync does not skip the form.
    drafted = values;
}

WorkModel::FileRead WorkModel::readFile(const QString &path) const
{
    FileRead got;
    if (!QFileInfo::exists(path))
        return got;
    // Set ahead of the attempts, so that either early return below reports a file that exists but
    // could not be used.
    got.state = FileRead::Unread;
    if (!readDataFile(path, &got.bytes, &got.error))
        return got;
    if (!parseRecord(got.bytes, &got.record, &got.error)) {
        got.error = QStringLiteral("无法载入文件 %1：\n%2").arg(QDir::toNativeSeparators(path), got.error);
        return got;
    }
    got.state = FileRead::Read;
    return got;
}

bool WorkModel::isDataFiles(const FormRecord &drafted) const
{
    const FileRead filed = readFile(dataFile);
    const FormSnapshot fresh = unworked.first();
    // Both records are laid over the fresh form, so a field missing from one equals a field left
    // at its starting text. Foreign members do not show in that comparison and are checked apart:
    // one that the data file lacks makes the draft worth asking about.
    return over(fresh, drafted) == over(fresh, filed.record)
           && foreignMembers(filed.record).contains(foreignMembers(drafted));
}

FormSnapshot WorkModel::read() const
{
    return FormSnapshot::of(content);
}

void WorkModel::fill(const FormRecord &record)
{
    QHash<QString, QString> members;
    for (const auto &member : record)
        members.insert(member.first, member.second);
    // Fields are set in the order of ALL_FIELDS, whatever the order of the record. A field the
    // record lacks keeps its text; if a key occurs twice, the later value counts.
    for (const FieldSpec &f : ALL_FIELDS) {
        const auto it = members.constFind(f.key);
        if (it != members.constEnd())
            put(f.key, *it);
    }
}

bool WorkModel::isWork(const FormSnapshot &contents) const
{
    // The entries of unworked are stored trimmed, so the form has to be trimmed as well before it
    // is looked up.
    return !unworked.contains(contents.trimmed());
}

bool WorkModel::redoHoldsWork() const
{
    for (int i = position; i < steps.size(); ++i) {
        if (isWork(steps[i].after))
            return true;
    }
    return false;
}

void WorkModel::endRun()
{
    if (!run)
        return;
    run.reset();
    // A value changed and changed back within one run leaves a step that does nothing; it is
    // dropped so that Undo does not seem to have no effect.
    if (steps[position - 1].after == steps[position - 1].before) {
        steps.removeAt(--position);
        emit historyChanged();
    }
}

void WorkModel::push(Step step)
{
    // A new change ends the way forward: the steps still waiting for Redo are erased.
    steps.erase(steps.begin() + position, steps.end());
    steps.append(std::move(step));
    // The 101st step pushes out the oldest, so position stays at 100 and Undo reaches back no
    // further than the second step's starting form.
    if (steps.size() > MAX_STEPS)
        steps.removeFirst();
    position = int(steps.size());
    emit historyChanged();
}

void WorkModel::forget()
{
    steps.clear();
    position = 0;
    run.reset();
    emit historyChanged();
}

void WorkModel::replace(const QString &text, const std::function<void()> &change)
{
    endRun();
    const FormSnapshot before = read();
    {
        const Applying applying(*this);
        change();
    }
    shown = read();
    // A change that left the form as it was adds no step, and so the steps waiting for Redo
    // survive it.
    if (shown != before)
        push({text, before, shown});
    changed();
}

void WorkModel::restore(const FormSnapshot &contents)
{
    {
        const Applying applying(*this);
        contents.restore(put);
    }
    shown = contents;
    changed();
}

void WorkModel::changed()
{
    // Also undoes Settled: if the form is changed after its work was discarded or kept, closing
    // asks and drafts again.
    phase = Phase::Open;
    if (!draftTimer.isActive())
        draftTimer.start();
}

bool WorkModel::draftOnDisk() const
{
    // A link, pipe or device at the draft's place is no draft: it is neither read nor moved.
    return pathKind(draft) == PathKind::File;
}

void WorkModel::writeDraft(const QByteArray &bytes)
{
    writer.write(draft, bytes);
}

void WorkModel::removeDraft()
{
    // Forgotten, so that the same form is written again if it comes back later.
    drafted = FormSnapshot();
    writer.remove(draft);
}

// Moves the draft to a free name beside the data file and returns that name, or an empty string if
// it could not. It renames directly, not through the writer, so no job for the draft may be
// waiting.
QString WorkModel::setDraftAside()
{
    drafted = FormSnapshot();
    const QDir folder = QFileInfo(dataFile).dir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? QStringLiteral("hk_app_data.draft-%1.json").arg(stamp)
                                    : QStringLiteral("hk_app_data.draft-%1-%2.json").arg(stamp).arg(n);
        const QString aside = folder.filePath(name);
        // A name in use, a dangling link too, is never replaced: the next one is tried.
        QString reason;
        bool taken = false;
        if (renameWithoutReplacing(draft, aside, &reason, &taken))
            return aside;
        // The failure was not about the name, so trying further names would not help. With names
        // in use it goes on from the plain stamp to -2, -3 and so on up to -99.
        if (!taken)
            break;
    }
    return {};
}
