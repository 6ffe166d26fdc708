#pragma once

#include <QString>

/// What a screen reader is given for a text the window shows. The " · "
/// between a text's Chinese and English halves becomes a pause (a comma);
/// "→" becomes "改为" or "becomes", the word of its half; a run of full-width
/// letters, digits and signs is introduced as "全角", as a voice reads them
/// like their half-width forms. Screen readers speak "·" and "→" by name.
QString spokenForm(const QString &shown);
