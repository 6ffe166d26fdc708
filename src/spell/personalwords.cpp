/*
 * Turns the personal word list into a text file and back: the path comes from the data file's
 * folder, and each write replaces the whole list, so callers pass every word, not just the new
 * one.
 */
#include "spell/personalwords.h"

#include "diskfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
// A list of this size holds tens of thousands of words; anything larger is no list of this program's.
constexpr qint64 LARGEST_LIST = 4 * 1024 * 1024;
} // namespace

QString personalListPath(const QString &dataFile)
{
    return QFileInfo(dataFile).dir().filePath(QStringLiteral("hk_app_data.words.txt"));
}

bool readWordList(const QString &path, QStringList *words, QString *error)
{
    // Cleared first, so a missing or refused file leaves no words from an earlier call.
    words->clear();
    if (pathKind(path) == PathKind::Missing)
        return true;
    QFile file;
    PathKind kind;
    qint64 size = 0;
    QString reason;
    if (!openToRead(&file, path, &kind, &size, &reason)) {
        *error = fileErrorText(reason);
        return false;
    }
    if (kind != PathKind::File || size > LARGEST_LIST) {
        *error = QStringLiteral("不是词表文件");
        return false;
    }
    // The cap holds even if the file grows after its size was taken.
    const QString text = QString::fromUtf8(file.read(LARGEST_LIST));
    QSet<QString> seen;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the \r of Windows line ends, so "Kowloon\r" and "Kowloon" count
        // once; case still tells words apart.
        const QString word = line.trimmed();
        if (!word.isEmpty() && !seen.contains(word)) {
            seen.insert(word);
            words->append(word);
        }
    }
    return true;
}

bool writeWordList(const QString &path, const QStringList &words, QString *error)
{
    QByteArray bytes;
    for (const QString &word : words)
        bytes += word.toUtf8() + '\n';
    *error = saveFile(path, bytes);
    // An empty text from saveFile means success, so *error is overwritten either way.
    return error->isEmpty();
}
