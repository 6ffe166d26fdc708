#include "export/fontcollection.h"

#include <QtEndian>

#include <vector>

namespace {

constexpr int OFFSET_TABLE_SIZE = 12;
constexpr int TABLE_RECORD_SIZE = 16;
// The whole file's checksum plus head.checkSumAdjustment makes this, by definition.
constexpr quint32 CHECKSUM_MAGIC = 0xB1B0AFBA;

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

} // namespace

QByteArray collectionFace(const QByteArray &fontFile, int face)
{
    const qint64 size = fontFile.size();
    if (size < OFFSET_TABLE_SIZE || face < 0)
        return {};
    qint64 faceOffset = 0;
    if (fontFile.startsWith("ttcf")) {
        const quint32 faces = u32(fontFile, 8);
        if (quint32(face) >= faces || 12 + 4 * qint64(faces) > size)
            return {};
        faceOffset = u32(fontFile, 12 + 4 * qint64(face));
    } else if (face == 0 && isSfnt(u32(fontFile, 0))) {
        return fontFile;
    } else {
        return {};
    }
    if (faceOffset + OFFSET_TABLE_SIZE > size || !isSfnt(u32(fontFile, faceOffset)))
        return {};

    const int tableCount = u16(fontFile, faceOffset + 4);
    if (faceOffset + OFFSET_TABLE_SIZE + qint64(tableCount) * TABLE_RECORD_SIZE > size)
        return {};
    std::vector<Table> tables;
    qint64 total = OFFSET_TABLE_SIZE + qint64(tableCount) * TABLE_RECORD_SIZE;
    for (int i = 0; i < tableCount; ++i) {
        const qint64 record = faceOffset + OFFSET_TABLE_SIZE + qint64(i) * TABLE_RECORD_SIZE;
        const Table table{u32(fontFile, record), u32(fontFile, record + 4), u32(fontFile, record + 8),
                          u32(fontFile, record + 12)};
        if (qint64(table.offset) + table.length > size)
            return {};
        tables.push_back(table);
        total += (qint64(table.length) + 3) & ~qint64(3);
    }

    // The offset table keeps the face's own search fields; they depend on the
    // number of tables only. Tables follow in record order, each padded to four bytes.
    QByteArray out(int(total), '\0');
    char *data = out.data();
    memcpy(data, fontFile.constData() + faceOffset, OFFSET_TABLE_SIZE);
    qint64 at = OFFSET_TABLE_SIZE + qint64(tableCount) * TABLE_RECORD_SIZE;
    qint64 head = -1;
    for (int i = 0; i < tableCount; ++i) {
        const Table &table = tables[size_t(i)];
        char *record = data + OFFSET_TABLE_SIZE + i * TABLE_RECORD_SIZE;
        qToBigEndian(table.tag, record);
        qToBigEndian(table.checksum, record + 4);
        qToBigEndian(quint32(at), record + 8);
        qToBigEndian(table.length, record + 12);
        memcpy(data + at, fontFile.constData() + table.offset, table.length);
        if (table.tag == 0x68656164 /* head */ && table.length >= 12)
            head = at;
        at += (qint64(table.length) + 3) & ~qint64(3);
    }
    if (head >= 0) {
        qToBigEndian(quint32(0), data + head + 8);
        qToBigEndian(quint32(CHECKSUM_MAGIC - checksum(out)), data + head + 8);
    }
    return out;
}
