/*
 * Turns shown text into words for a voice: the text is split at each " · ", each half gets its
 * arrows worded and its full-width runs announced, and the halves are joined with commas.
 */
#include "ui/spokenform.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isFullWidth(QChar c)
{
    return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E;
}

// Chinese writing's own punctuation, which has no other form to be told from.
bool isChinesePunctuation(QChar c)
{
    return QStringView(u"！（），：；？").contains(c);
}

QString withFullWidthNamed(const QString &text)
{
    QString named;
    named.reserve(text.size());
    bool inRun = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool spaceInRun = c.isSpace() && i + 1 < text.size() && isFullWidth(text.at(i + 1));
        // Chinese punctuation neither opens a run nor ends one, so "Ａ，Ｂ" gets a single 全角, as does
        // "Ａ Ｂ" with its one space.
        if (isFullWidth(c) && !isChinesePunctuation(c) && !inRun) {
            named += QStringLiteral("全角 ");
            inRun = true;
        } else if (!isFullWidth(c) && !spaceInRun) {
            inRun = false;
        }
        named += c;
    }
    return named;
}

bool isChinese(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

} // namespace

QString spokenForm(const QString &shown)
{
    static const QRegularExpression arrow(QStringLiteral("\\s*→\\s*"));
    QStringList halves = shown.split(QStringLiteral(" · "));
    for (QString &half : halves) {
        // Must come before withFullWidthNamed, whose 全角 is itself Han and would make an English
        // half count as Chinese.
        half.replace(arrow, isChinese(half) ? QStringLiteral(" 改为 ") : QStringLiteral(" becomes "));
        half = withFullWidthNamed(half);
    }
    return halves.join(QStringLiteral(", "));
}
