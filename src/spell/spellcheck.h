#pragma once

#include "spell/words.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

class Speller;

/// The window's spelling checker. It lives on the window's thread and never
/// makes it wait for Hunspell over a text: the dictionaries load on a thread
/// of its own, and words it has not judged yet are judged there, in the
/// background; verdictsArrived() says when more are known. What it accepts
/// beside the dictionaries: Hong Kong's own word list (compiled in), the
/// personal word list, words ignored for the session, and the applicant's
/// own English name.
class SpellCheck : public QObject
{
    Q_OBJECT

public:
    SpellCheck(const QString &dictionaryFolder, const QString &personalList, QObject *parent = nullptr);
    ~SpellCheck() override;

    enum class State { Idle, Loading, Ready, Failed };
    /// Starts loading the dictionaries on the checker's thread; once.
    void load();
    State state() const { return current; }
    /// Why loading failed, in Chinese.
    QString failure() const { return why; }

    /// The session's switch; on at first.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on);

    /// The misspelt words of text as far as they are known now; words not
    /// judged yet count as right for now and are judged in the background
    /// (*pending then says so). Nothing while the checker is off.
    QList<WordSpan> misspelt(const QString &text, int typingAt = -1, bool *pending = nullptr);
    /// Judges word now, waiting for Hunspell if need be: for one word at a time.
    bool isMisspelt(const QString &word);
    /// Up to five corrections of word.
    QStringList suggestions(const QString &word) const;

    /// Accepts word for the rest of the session.
    void ignoreAll(const QString &word);
    /// Adds word to the personal word list; it is accepted at once even
    /// when the list cannot be written, or could not be read and so is not
    /// replaced (false, with why in *error).
    bool addToDictionary(const QString &word, QString *error);
    /// The applicant's own English name, whose words are never marked.
    void setOwnName(const QString &name);

    /// Hong Kong's own words, as shipped.
    static QStringList hongKongWords();

signals:
    void ready();
    /// Words asked for are judged: what misspelt() returns may have grown.
    void verdictsArrived();
    /// Words became right or the switch moved: marks may have gone or come.
    void changed();

private:
    void judgeLater(const QString &word);
    void sendPending();
    bool accepted(const QString &word) const;

    const QString folder;
    const QString personalList;
    State current = State::Idle;
    QString why;
    bool enabled = true;
    std::shared_ptr<Speller> speller;
    // The checker's thread and what it posts its answers through; both may
    // outlive this object while Hunspell loads, which cannot be cut short.
    struct Link;
    std::shared_ptr<Link> link;
    QThread *thread = nullptr;
    QObject *worker = nullptr;
    QHash<QString, bool> verdicts; // word → right
    QSet<QString> asked;
    QStringList pending;
    QSet<QString> ignored;
    QStringList personal;
    QString listTrouble; // why the personal list could not be read at load
    QSet<QString> ownName;
};
