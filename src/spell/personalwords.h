#pragma once

#include <QString>
#include <QStringList>

/// The personal word list beside the data file: hk_app_data.words.txt.
QString personalListPath(const QString &dataFile);

/// The words of a personal word list, one a line in UTF-8. A missing file
/// holds none; false with the reason in *error when it cannot be read.
bool readWordList(const QString &path, QStringList *words, QString *error);

/// Replaces the list at path with words, one a line in UTF-8, as the data
/// file is written (saveFile: atomically, readable by its owner only, a link
/// at path replaced, never followed). False, with the reason in *error and
/// the old list as it was, when it cannot be written.
bool writeWordList(const QString &path, const QStringList &words, QString *error);
