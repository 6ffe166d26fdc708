#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

/// Hunspell over several dictionaries at once: a word right in any of them
/// is right. Safe to use from several threads; each call holds a lock for
/// one word only, so that a caller on the window's thread never waits
/// longer than one word's check made elsewhere.
class Speller
{
public:
    /// Loads name.aff and name.dic from folder for every name. Null, with
    /// the reason in *error, when a dictionary is missing or unreadable.
    static std::unique_ptr<Speller> load(const QString &folder, const QStringList &names, QString *error);
    ~Speller();

    bool isCorrect(const QString &word) const;
    /// Up to max corrections, the first dictionary's first.
    QStringList suggestions(const QString &word, int max) const;
    /// Makes words right in every dictionary for the life of this object.
    void add(const QStringList &words);

private:
    Speller() = default;
    mutable QMutex lock;
    std::vector<std::unique_ptr<Hunspell>> dictionaries;
};
