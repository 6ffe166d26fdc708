/*
 * Picks the words of a text that are worth a spelling check. checkableWords() cuts twice: first
 * into pieces, dropping those that look like addresses, then into runs of letters, digits and
 * inner apostrophes, dropping the runs its filters reject. wordsOfList() sends its entries through
 * the same cut, so an entry such as MTR adds no word.
 */
#include "spell/words.h"

#include <QRegularExpression>

namespace {

bool isLatinLetter(QChar c)
{
    return c.isLetter() && c.script() == QChar::Script_Latin;
}

bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A piece between spaces that is an address rather than prose: e-mail, web
// address, or a name with a dot between letters (hku.hk, www.gov.hk).
bool isAddress(QStringView piece)
{
    if (piece.contains(QLatin1Char('@')) || piece.contains(QLatin1String("://"))
        || piece.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return true;
    // A dot counts only between two letters or digits: "done." stays prose, "3.5" does not. The
    // bounds keep both neighbours inside the piece.
    for (int i = 1; i + 1 < piece.size(); ++i)
        if (piece[i] == QLatin1Char('.') && piece[i - 1].isLetterOrNumber() && piece[i + 1].isLetterOrNumber())
            return true;
    return false;
}

bool isShortCapitals(QStringView word)
{
    if (word.size() > 5)
        return false;
    for (QChar c : word)
        if (c.isLower())
            return false;
    return true;
}

} // namespace

QList<WordSpan> checkableWords(const QString &text, int typingAt)
{
    QList<WordSpan> words;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (text[i].isSpace() || text[i].script() == QChar::Script_Han) {
            ++i;
            continue;
        }
        // A piece runs to the next space or Chinese character: Chinese text
        // written without spaces parts its English words as spaces do.
        int pieceEnd = i;
        while (pieceEnd < n && !text[pieceEnd].isSpace() && text[pieceEnd].script() != QChar::Script_Han)
            ++pieceEnd;
        if (isAddress(QStringView(text).mid(i, pieceEnd - i))) {
            i = pieceEnd;
            continue;
        }
        while (i < pieceEnd) {
            if (!text[i].isLetterOrNumber()) {
                ++i;
                continue;
            }
            int end = i;
            bool digits = false, foreign = false;
            // An apostrophe needs a letter after it in the same piece: "don't" is one run, "dogs'"
            // gives dogs.
            while (end < pieceEnd
                   && (text[end].isLetterOrNumber()
                       || (isApostrophe(text[end]) && end + 1 < pieceEnd && text[end + 1].isLetter() && end > i))) {
                // The run goes on past a digit or foreign letter, so that "2nd" is dropped whole
                // instead of leaving "nd" to be judged.
                digits = digits || text[end].isDigit();
                foreign = foreign || (text[end].isLetter() && !isLatinLetter(text[end]));
                ++end;
            }
            const QStringView word = QStringView(text).mid(i, end - i);
            // "see hku.hk e-mail" gives {0, 3}, {11, 1} and {13, 4}; with typingAt 3, "see" is
            // left out. The default -1 matches no end.
            if (!digits && !foreign && !isShortCapitals(word) && end != typingAt)
                words.append({i, end - i});
            i = end;
        }
    }
    return words;
}

QString dictionaryForm(const QString &word)
{
    QString form = word;
    return form.replace(QChar(0x2019), QLatin1Char('\''));
}

QStringList wordsOfList(const QString &listText)
{
    QStringList words;
    const QStringList lines = listText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Trimming first also takes the "\r" of Windows line ends and lets an indented # start a
        // note.
        const QString entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
            continue;
        // Spans count from the start of entry, not of line, so the words must be cut from entry.
        for (const WordSpan &span : checkableWords(entry))
            words.append(dictionaryForm(entry.mid(span.start, span.length)));
    }
    return words;
}
