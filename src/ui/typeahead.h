#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

/// The option that typing typed selects in a list whose current option is
/// current, or -1: the first option, going round from current, one of whose
/// words (Chinese or English, split at white space) starts with typed,
/// ignoring case. A single letter, or the same letter typed again, starts
/// after current, so that it steps through the options with that letter.
int optionForTyped(const QStringList &options, const QString &typed, int current);

/// Lets the closed combo and its open list find an option by the first
/// letters of any of its words ("b" for "学士 Bachelor"); Qt's own search
/// looks at the start of the whole text only.
void findOptionsByWord(QComboBox *combo);
