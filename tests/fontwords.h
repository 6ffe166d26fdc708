#pragma once

// A font file's big-endian words, read apart from the reader that the font
// tests and the font fuzzer check.

#include <QByteArray>
#include <QtEndian>

inline quint32 u32(const QByteArray &bytes, qint64 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

/// The sum of the whole four-byte words of bytes, as a font's checksums add them.
inline quint32 wordSum(const QByteArray &bytes)
{
    quint32 total = 0;
    for (qint64 at = 0; at + 4 <= bytes.size(); at += 4)
        total += u32(bytes, at);
    return total;
}
