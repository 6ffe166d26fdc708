#include "export/fontcollection.h"

#include <QtEndian>

#include <vector>

namespace {

constexpr int OFFSET_TABLE_SIZE = 12;
constexpr int TABLE_RECORD_SIZE = 16;
// The whole file's checksum plus head.checkSumAdjustment makes this, by definition.
constexpr quint32 CHECKSUM_MAGIC = 0xB1B0AFBA;
// Far above any font, and a size that Qt 5's QByteArray holds.
constexpr qint64 MAX_FACE_SIZE = qint64(1) << 30;

quint32 u32(const QByteArray &bytes, qint64 at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, qint64 at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

bool isSfnt(quint32 version)
{
    return version == 0x00010000 || version == 0x4F54544F /* OTTO */ || version == 0x74727565 /* true */;
}

quint32 checksum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (qint64 at = 0; at + 4 <= bytes.size(); at += 4)
        sum += u32(bytes, at);
    return sum;
}

struct Table
{
    quint32 tag;
    quint32 checksum;
    quint32 offset;
    quint32 length;
};

qint64 padded(qint64 length)
{
    return (length + 3) & ~qint64(3);
}

// The records of the face whose offset table starts at faceOffset; empty
// unless there is at least one and every table lies inside the file, and the
// face on its own, padding aside, would be no larger than the file. Tables of
// one face that overlap each other would make it larger: that is a damaged
// or hostile file, whatever its records say. All sums are of 32-bit values
// in 64 bits and cannot overflow.
std::vector<Table> tableRecords(const QByteArray &file, qint64 faceOffset)
{
    const qint64 size = file.size();
    if (faceOffset + OFFSET_TABLE_SIZE > size || !isSfnt(u32(file, faceOffset)))
        return {};
    const int tableCount = u16(file, faceOffset + 4);
    const qint64 directory = OFFSET_TABLE_SIZE + qint64(tableCount) * TABLE_RECORD_SIZE;
    if (tableCount == 0 || faceOffset + directory > size)
        return {};
    std::vector<Table> tables;
    tables.reserve(size_t(tableCount));
    qint64 standalone = directory;
    for (int i = 0; i < tableCount; ++i) {
        const qint64 record = faceOffset + OFFSET_TABLE_SIZE + qint64(i) * TABLE_RECORD_SIZE;
        const Table table{u32(file, record), u32(file, record + 4), u32(file, record + 8), u32(file, record + 12)};
        standalone += table.length;
        if (qint64(table.offset) + table.length > size || standalone > size)
            return {};
        tables.push_back(table);
    }
    return tables;
}

} // namespace

QByteArray collectionFace(const QByteArray &fontFile, int face)
{
    const qint64 size = fontFile.size();
    if (size < OFFSET_TABLE_SIZE || face < 0)
        return {};
    if (!fontFile.startsWith("ttcf")) {
        const bool plain = face == 0 && !tableRecords(fontFile, 0).empty();
        return plain ? fontFile : QByteArray();
    }
    const quint32 faces = u32(fontFile, 8);
    if (quint32(face) >= faces || 12 + 4 * qint64(faces) > size)
        return {};
    const qint64 faceOffset = u32(fontFile, 12 + 4 * qint64(face));
    const std::vector<Table> tables = tableRecords(fontFile, faceOffset);
    if (tables.empty())
        return {};

    // The offset table keeps the face's own search fields; they depend on the
    // number of tables only. Tables follow in record order, each padded to four bytes.
    const qint64 directory = OFFSET_TABLE_SIZE + qint64(tables.size()) * TABLE_RECORD_SIZE;
    qint64 total = directory;
    for (const Table &table : tables)
        total += padded(table.length);
    if (total > MAX_FACE_SIZE)
        return {};
    QByteArray out;
    out.reserve(int(total));
    out.append(fontFile.constData() + faceOffset, OFFSET_TABLE_SIZE);
    out.append(int(directory - OFFSET_TABLE_SIZE), '\0');
    qint64 head = -1;
    for (size_t i = 0; i < tables.size(); ++i) {
        const Table &table = tables[i];
        char *record = out.data() + OFFSET_TABLE_SIZE + i * TABLE_RECORD_SIZE;
        qToBigEndian(table.tag, record);
        qToBigEndian(table.checksum, record + 4);
        qToBigEndian(quint32(out.size()), record + 8);
        qToBigEndian(table.length, record + 12);
        if (table.tag == 0x68656164 /* head */ && table.length >= 12)
            head = out.size();
        out.append(fontFile.constData() + table.offset, int(table.length));
        out.append(int(padded(table.length) - table.length), '\0');
    }
    if (head >= 0) {
        char *adjustment = out.data() + head + 8;
        qToBigEndian(quint32(0), adjustment);
        qToBigEndian(quint32(CHECKSUM_MAGIC - checksum(out)), adjustment);
    }
    return out;
}
