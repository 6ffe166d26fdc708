#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// A word's place in a text, in UTF-16 code units.
struct WordSpan
{
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const WordSpan &other) const { return start == other.start && length == other.length; }
};

/// The English words of text that a spelling checker should judge, in order.
/// Never offered: anything in a piece (between spaces) that holds an e-mail
/// address, a web address or a domain name; words with digits in them (A4,
/// 2nd, COVID19); words in capitals of up to five letters (MTR, HKDSE);
/// anything that is not Latin letters (Chinese, numbers). A word is Latin
/// letters with apostrophes inside (applicant's); hyphens and other marks
/// part words. When typingAt is a position, the word that ends there is
/// still being typed and is left out.
QList<WordSpan> checkableWords(const QString &text, int typingAt = -1);

/// The form a dictionary is asked about: typographic apostrophes as ASCII ones.
QString dictionaryForm(const QString &word);

/// The words of a list such as the Hong Kong word list: one entry a line,
/// several words to an entry allowed ("Tsim Sha Tsui"); lines starting with
/// # are notes.
QStringList wordsOfList(const QString &listText);
