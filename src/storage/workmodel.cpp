#include "storage/workmodel.h"

#include "form/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Each step holds the whole form twice, but the texts are shared with the
// editors and with the neighbouring steps until they change.
constexpr int MAX_STEPS = 100;

constexpr int DRAFT_DELAY_MS = 2000;

QString draftBeside(const QString &dataFile)
{
    return QFileInfo(dataFile).dir().filePath(QStringLiteral("hk_app_data.draft.json"));
}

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

bool readRecord(const QString &path, FormRecord *record)
{
    QByteArray bytes;
    return QFileInfo::exists(path) && readDataFile(path, &bytes, nullptr) && parseRecord(bytes, record, nullptr);
}

} // namespace

FormRecord recordOf(const FormSnapshot &values)
{
    FormRecord record;
    for (const FieldSpec &f : ALL_FIELDS)
        record.append({f.key, values.text(f.key)});
    return record;
}

WorkModel::WorkModel(const QString &dataFile, FormSnapshot::Reader content, FormSnapshot::Writer put, QObject *parent)
    : QObject(parent)
    , dataFile(dataFile)
    , draft(draftBeside(dataFile))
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
    model.applying = true;
}

WorkModel::Applying::~Applying()
{
    model.applying = was;
}

void WorkModel::started()
{
    known = read();
    blank = known.trimmed();
    filed = {blank};
    file.rememberNoFile();
    forget();
}

void WorkModel::loaded(const QByteArray &bytes, const std::function<void()> &fill)
{
    {
        const Applying applying(*this);
        fill();
    }
    known = read();
    filed = {known.trimmed()};
    file.remember(bytes);
    forget();
}

void WorkModel::noDataFile()
{
    file.rememberNoFile();
}

void WorkModel::dataFileUnread()
{
    file.rememberUnread();
}

void WorkModel::imported(const QByteArray &bytes, const std::function<void()> &fill)
{
    replace(QStringLiteral("导入"), fill);
    filed.append(known.trimmed());
    // Only now: a cancelled import has not brought the file into the form.
    file.remember(bytes);
}

void WorkModel::importCancelled() {}

void WorkModel::cleared(const std::function<void()> &clear)
{
    replace(QStringLiteral("清空"), clear);
    blank = known.trimmed();
}

void WorkModel::draftRestored(const std::function<void()> &fill)
{
    replace(QStringLiteral("恢复草稿"), fill);
    // The draft file holds this form already.
    draftTimer.stop();
    drafted = known.trimmed();
}

void WorkModel::draftDeclined()
{
    removeDraft();
}

void WorkModel::edited(const QString &key)
{
    if (applying)
        return;
    if (typing != key) {
        closeTyping();
        // The editor already shows the edit; its old content is the one known.
        push({typingText(key), read().with(key, known.text(key)), FormSnapshot()});
        typing = key;
    }
    changed();
}

void WorkModel::visitEnded()
{
    closeTyping();
}

void WorkModel::submitted(const QByteArray &bytes)
{
    closeTyping();
    known = read();
    filed = {known.trimmed()};
    file.remember(bytes);
    // The file now holds this form; a step back would bring back one that it does not.
    forget();
    draftTimer.stop();
    removeDraft();
    settled = Settled::No;
}

void WorkModel::discarded()
{
    draftTimer.stop();
    removeDraft();
    settled = Settled::Discarded;
}

void WorkModel::keptForNextStart()
{
    syncDraft();
    settled = Settled::Kept;
}

void WorkModel::closed()
{
    draftTimer.stop();
    if (settled != Settled::Discarded)
        syncDraft();
}

bool WorkModel::hasUnsubmittedChanges() const
{
    return isWork(read());
}

bool WorkModel::closeMustAsk() const
{
    if (settled != Settled::No)
        return false;
    if (hasUnsubmittedChanges())
        return true;
    for (const Step &step : steps) {
        if (isWork(step.before) || (!step.after.isEmpty() && isWork(step.after)))
            return true;
    }
    return false;
}

bool WorkModel::draftToOffer(FormRecord *record)
{
    writer.finish();
    FormRecord drafted;
    if (!readRecord(draft, &drafted))
        return false;
    FormRecord filed;
    readRecord(dataFile, &filed);
    if (over(blank, drafted) == over(blank, filed)) {
        removeDraft();
        return false;
    }
    *record = drafted;
    return true;
}

bool WorkModel::canUndo() const
{
    return position > 0;
}

QString WorkModel::undoText() const
{
    return canUndo() ? steps[position - 1].text : QString();
}

void WorkModel::undo()
{
    closeTyping();
    if (position == 0)
        return;
    --position;
    restore(steps[position].before);
    emit historyChanged();
}

void WorkModel::redo()
{
    closeTyping();
    if (position == steps.size())
        return;
    restore(steps[position].after);
    ++position;
    emit historyChanged();
}

void WorkModel::syncDraft()
{
    draftTimer.stop();
    // The form as it stands, or else the nearest step that holds work, so
    // that typing taken away by a Clear still survives a crash.
    FormSnapshot work;
    const FormSnapshot now = read();
    if (isWork(now)) {
        work = now;
    } else {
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
        removeDraft();
        return;
    }
    const FormSnapshot values = work.trimmed();
    if (values == drafted && QFileInfo::exists(draft))
        return;
    writer.write(draft, serializeRecord(recordOf(values)));
    drafted = values;
}

FormSnapshot WorkModel::read() const
{
    return FormSnapshot::of(content);
}

bool WorkModel::isWork(const FormSnapshot &contents) const
{
    const FormSnapshot values = contents.trimmed();
    return values != blank && !filed.contains(values);
}

void WorkModel::closeTyping()
{
    if (typing.isEmpty())
        return;
    Step &step = steps[position - 1];
    step.after = step.before.with(typing, content(typing));
    known = step.after;
    typing.clear();
    if (step.after == step.before) {
        steps.removeAt(--position);
        emit historyChanged();
    }
}

void WorkModel::push(Step step)
{
    steps.erase(steps.begin() + position, steps.end());
    steps.append(std::move(step));
    if (steps.size() > MAX_STEPS)
        steps.removeFirst();
    position = int(steps.size());
    emit historyChanged();
}

void WorkModel::forget()
{
    steps.clear();
    position = 0;
    typing.clear();
    emit historyChanged();
}

void WorkModel::replace(const QString &text, const std::function<void()> &change)
{
    closeTyping();
    const FormSnapshot before = read();
    {
        const Applying applying(*this);
        change();
    }
    known = read();
    if (known != before)
        push({text, before, known});
    changed();
}

void WorkModel::restore(const FormSnapshot &contents)
{
    {
        const Applying applying(*this);
        contents.restore(put);
    }
    known = contents;
    changed();
}

void WorkModel::changed()
{
    settled = Settled::No;
    if (!draftTimer.isActive())
        draftTimer.start();
}

void WorkModel::removeDraft()
{
    drafted = FormSnapshot();
    writer.remove(draft);
}
