#include "spell/spellcheck.h"

#include "spell/dictionaries.h"
#include "spell/personalwords.h"
#include "spell/speller.h"

#include <QFile>
#include <QTimer>

#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {
constexpr int MAX_SUGGESTIONS = 5;
constexpr int LOAD_PATIENCE_MS = 2000;
} // namespace

struct SpellCheck::Link
{
    QMutex lock;
    SpellCheck *owner;
    std::atomic_bool stopping{false};

    /// Runs answer on the owner's thread, unless the owner is gone.
    template<typename F> void tell(F &&answer)
    {
        const QMutexLocker locker(&lock);
        if (owner)
            QMetaObject::invokeMethod(owner, std::forward<F>(answer));
    }
};

SpellCheck::SpellCheck(const QString &dictionaryFolder, const QString &personalList, QObject *parent)
    : QObject(parent)
    , folder(dictionaryFolder)
    , personalList(personalList)
    , link(std::make_shared<Link>())
{
    link->owner = this;
}

SpellCheck::~SpellCheck()
{
    {
        const QMutexLocker locker(&link->lock);
        link->owner = nullptr;
    }
    link->stopping = true;
    if (!thread)
        return;
    thread->quit();
    // A batch stops within a word. Loading takes tens of milliseconds and is
    // waited for only so long: a thread still loading as the program ends
    // would read what the end has freed.
    if (thread->wait(current == State::Loading ? QDeadlineTimer(LOAD_PATIENCE_MS) : QDeadlineTimer::Forever)) {
        delete worker;
        delete thread;
    } else {
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

QStringList SpellCheck::hongKongWords()
{
    // A resource of a static library is kept only when something names it.
    Q_INIT_RESOURCE(spell);
    QFile list(QStringLiteral(":/spell/hongkong.txt"));
    list.open(QIODevice::ReadOnly);
    return wordsOfList(QString::fromUtf8(list.readAll()));
}

void SpellCheck::load()
{
    if (current != State::Idle)
        return;
    current = State::Loading;
    thread = new QThread;
    thread->setObjectName(QStringLiteral("spelling"));
    worker = new QObject;
    worker->moveToThread(thread);
    thread->start(QThread::LowPriority);
    // The load has copies of its own: it may outlive the program's statics.
    const QStringList names = DICTIONARY_NAMES;
    QMetaObject::invokeMethod(worker, [this, link = link, folder = folder, listPath = personalList, names] {
        if (link->stopping)
            return;
        QString error;
        std::shared_ptr<Speller> loaded = Speller::load(folder, names, &error);
        QStringList mine;
        QString listError;
        if (link->stopping)
            return;
        if (loaded) {
            loaded->add(hongKongWords());
            if (readWordList(listPath, &mine, &listError))
                loaded->add(mine);
        }
        link->tell([this, loaded, error, mine, listError] {
            listTrouble = listError;
            if (!loaded) {
                current = State::Failed;
                why = error;
                return;
            }
            speller = loaded;
            // Nothing can be added before the dictionaries are loaded.
            personal = mine;
            current = State::Ready;
            sendPending();
            emit ready();
        });
    });
}

void SpellCheck::setEnabled(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    emit changed();
}

bool SpellCheck::accepted(const QString &word) const
{
    // The personal list's words are Hunspell's own once added to it.
    return ignored.contains(word) || ownName.contains(word);
}

QList<WordSpan> SpellCheck::misspelt(const QString &text, int typingAt, bool *pending)
{
    QList<WordSpan> found;
    if (pending)
        *pending = false;
    if (!enabled || current == State::Failed)
        return found;
    for (const WordSpan &span : checkableWords(text, typingAt)) {
        const QString word = text.mid(span.start, span.length);
        if (accepted(word))
            continue;
        const auto verdict = verdicts.constFind(word);
        if (verdict == verdicts.constEnd()) {
            judgeLater(word);
            if (pending)
                *pending = true;
        } else if (!verdict.value()) {
            found.append(span);
        }
    }
    return found;
}

bool SpellCheck::isMisspelt(const QString &word)
{
    if (!enabled || !speller || accepted(word))
        return false;
    auto verdict = verdicts.find(word);
    if (verdict == verdicts.end())
        verdict = verdicts.insert(word, speller->isCorrect(word));
    return !verdict.value();
}

QStringList SpellCheck::suggestions(const QString &word) const
{
    return speller ? speller->suggestions(word, MAX_SUGGESTIONS) : QStringList();
}

void SpellCheck::judgeLater(const QString &word)
{
    if (asked.contains(word))
        return;
    asked.insert(word);
    pending.append(word);
    // One batch for all the words a pass over the editors met.
    if (pending.size() == 1 && current == State::Ready)
        QTimer::singleShot(0, this, &SpellCheck::sendPending);
}

void SpellCheck::sendPending()
{
    if (pending.isEmpty() || !speller)
        return;
    QMetaObject::invokeMethod(worker, [this, link = link, words = std::exchange(pending, {}), checker = speller] {
        QList<bool> right;
        right.reserve(words.size());
        for (const QString &word : words) {
            if (link->stopping)
                return;
            right.append(checker->isCorrect(word));
        }
        link->tell([this, words, right] {
            for (int i = 0; i < words.size(); ++i) {
                verdicts.insert(words[i], right[i]);
                asked.remove(words[i]);
            }
            emit verdictsArrived();
        });
    });
}

void SpellCheck::ignoreAll(const QString &word)
{
    ignored.insert(word);
    emit changed();
}

bool SpellCheck::addToDictionary(const QString &word, QString *error)
{
    if (!personal.contains(word))
        personal.append(word);
    if (speller)
        speller->add({word});
    // Hunspell now takes the word in the forms it takes its own in (WORD, Word).
    for (auto verdict = verdicts.begin(); verdict != verdicts.end();)
        verdict = verdict.key().compare(word, Qt::CaseInsensitive) == 0 ? verdicts.erase(verdict) : std::next(verdict);
    emit changed();
    // A list that could not be read is left as it is rather than replaced by what this session added.
    if (!listTrouble.isEmpty()) {
        *error = listTrouble;
        return false;
    }
    return writeWordList(personalList, personal, error);
}

void SpellCheck::setOwnName(const QString &name)
{
    QSet<QString> words;
    for (const WordSpan &span : checkableWords(name))
        words.insert(name.mid(span.start, span.length));
    if (words == ownName)
        return;
    ownName = words;
    emit changed();
}
