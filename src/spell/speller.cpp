/*
 * Checks and corrects words against a set of Hunspell dictionaries. load() fills the set before
 * any caller holds the object; after that, each method brings its words into dictionaryForm() and
 * touches the dictionaries only under the lock. isCorrect() stops at the first dictionary that
 * accepts, while suggestions() asks them all and merges the answers.
 */
#include "spell/speller.h"

#include "spell/dictionaries.h"
#include "spell/words.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <hunspell.hxx>

// Debian's English dictionaries and the Windows copies are all UTF-8
// (SET UTF-8 in their .aff files), so words cross as UTF-8.
std::unique_ptr<Speller> Speller::load(const QString &folder, const QStringList &names, QString *error)
{
    std::unique_ptr<Speller> speller(new Speller);
    for (const QString &name : names) {
        const QString aff = QDir(folder).filePath(name + QStringLiteral(".aff"));
        const QString dic = QDir(folder).filePath(name + QStringLiteral(".dic"));
        // Hunspell reports no missing file: it loads an empty dictionary.
        for (const QString &path : {aff, dic}) {
            if (!QFileInfo(path).isReadable()) {
                *error = QStringLiteral("找不到拼写词典 %1").arg(QDir::toNativeSeparators(path));
                // The dictionaries loaded so far go with it: one bad name fails the whole load.
                return nullptr;
            }
        }
        auto dictionary = std::make_unique<Hunspell>(hunspellPath(aff).constData(), hunspellPath(dic).constData());
        // Nor one it could not open: it would then find every word wrong.
        if (!dictionary->spell(std::string("the"))) {
            *error = QStringLiteral("无法读取拼写词典 %1").arg(QDir::toNativeSeparators(dic));
            return nullptr;
        }
        speller->dictionaries.push_back(std::move(dictionary));
    }
    return speller;
}

// Defined here, where Hunspell is a complete type: unique_ptr cannot delete the type the header
// only declares.
Speller::~Speller() = default;

bool Speller::isCorrect(const QString &word) const
{
    const std::string bytes = dictionaryForm(word).toStdString();
    const QMutexLocker locker(&lock);
    for (const auto &dictionary : dictionaries)
        if (dictionary->spell(bytes))
            return true;
    return false;
}

QStringList Speller::suggestions(const QString &word, int max) const
{
    const std::string bytes = dictionaryForm(word).toStdString();
    QStringList found;
    const QMutexLocker locker(&lock);
    for (const auto &dictionary : dictionaries) {
        for (const std::string &suggestion : dictionary->suggest(bytes)) {
            const QString text = QString::fromStdString(suggestion);
            if (!found.contains(text))
                found.append(text);
        }
    }
    // max cuts the merged list, so a small one saves no lookups; 0 gives an empty list.
    return found.mid(0, max);
}

void Speller::add(const QStringList &words)
{
    const QMutexLocker locker(&lock);
    // Stored in the form isCorrect() asks about: a word added with U+2019 would not match its own
    // lookup.
    for (const QString &word : words)
        for (const auto &dictionary : dictionaries)
            dictionary->add(dictionaryForm(word).toStdString());
}
