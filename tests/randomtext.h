#pragma once

#include <QRandomGenerator>
#include <QString>

// Random texts for property tests, made of the characters that trip JSON
// writers and readers: every control character, quotes and backslashes,
// Chinese, characters beyond the Basic Multilingual Plane, the line and
// paragraph separators, byte-order marks, non-characters and, if asked for,
// unpaired surrogates.
class RandomText
{
public:
    RandomText(quint32 seed, bool unpairedSurrogates)
        : random(seed)
        , unpaired(unpairedSurrogates)
    {}

    /// A text of up to maxLength pieces in *text, and in *expected what a
    /// round trip through UTF-8 gives back: each unpaired surrogate as U+FFFD.
    void next(int maxLength, QString *text, QString *expected)
    {
        text->clear();
        expected->clear();
        const int length = random.bounded(maxLength + 1);
        bool afterHighSurrogate = false;
        for (int i = 0; i < length; ++i) {
            int kind = random.bounded(unpaired ? 9 : 7);
            // A low surrogate right after an unpaired high one would make a pair.
            if (kind == 8 && afterHighSurrogate)
                kind = 7;
            afterHighSurrogate = kind == 7;
            switch (kind) {
            case 0:
                append(text, expected, char32_t(random.bounded(0x20, 0x7F)));
                break;
            case 1:
                append(text, expected, char32_t(random.bounded(0x20)));
                break;
            case 2:
                append(text, expected, U"\"\\/\x7f"[random.bounded(4)]);
                break;
            case 3:
                append(text, expected, char32_t(random.bounded(0x4E00, 0xA000)));
                break;
            case 4:
                append(text, expected, char32_t(random.bounded(0x10000, 0x110000)));
                break;
            case 5:
                append(text, expected,
                       U"\u2028\u2029\uFEFF\uFFFD\uFFFE\uFFFF\u0085\u00A0\u3000\u200B"[random.bounded(10)]);
                break;
            case 6:
                append(text, expected, char32_t(random.bounded(0x80, 0x100)));
                break;
            case 7:
                *text += QChar(ushort(random.bounded(0xD800, 0xDC00)));
                *expected += QChar(QChar::ReplacementCharacter);
                break;
            case 8:
                *text += QChar(ushort(random.bounded(0xDC00, 0xE000)));
                *expected += QChar(QChar::ReplacementCharacter);
                break;
            }
        }
    }

    QRandomGenerator &generator() { return random; }

private:
    // Not QString::fromUcs4, which drops a U+FEFF as a byte-order mark.
    static void append(QString *text, QString *expected, char32_t c)
    {
        QString piece;
        if (QChar::requiresSurrogates(c))
            piece = QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
        else
            piece = QChar(ushort(c));
        *text += piece;
        *expected += piece;
    }

    QRandomGenerator random;
    bool unpaired;
};
