// Any bytes give either nothing or a standalone font: its tables are the
// face's own, byte for byte, each at a four-byte boundary in record order,
// the whole file's checksum is right, and the reader takes it back unchanged.
// A font that is no collection comes back as it is, for face 0 only.

#include "export/fontcollection.h"
#include "fontwords.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "font collection fuzzer: %s\n", what);
    std::abort();
}

void checkFace(const QByteArray &collection, int face, const QByteArray &font)
{
    if (font.size() < 12)
        finding("the face is shorter than its offset table");
    const qint64 source = u32(collection, 12 + 4 * qint64(face));
    const int count = qFromBigEndian<quint16>(font.constData() + 4);
    qint64 at = 12 + 16 * qint64(count);
    if (at > font.size() || font.size() > collection.size() + 3 * qint64(count))
        finding("the face's size is out of bounds");
    if (memcmp(font.constData(), collection.constData() + source, 12) != 0)
        finding("the offset table is not the face's");
    bool head = false;
    for (int i = 0; i < count; ++i) {
        const qint64 record = 12 + 16 * qint64(i);
        const qint64 from = source + record;
        const quint32 offset = u32(font, record + 8);
        const quint32 length = u32(font, record + 12);
        if (memcmp(font.constData() + record, collection.constData() + from, 8) != 0
            || length != u32(collection, from + 12))
            finding("a table record is not the face's");
        if (offset != at || offset + qint64(length) > font.size())
            finding("a table is not where it belongs");
        // head's checksum adjustment, bytes 8 to 11, is the only change a table may see.
        const char *copied = font.constData() + offset;
        const char *original = collection.constData() + u32(collection, from + 8);
        const bool isHead = u32(font, record) == 0x68656164 /* head */ && length >= 12;
        head = head || isHead;
        const bool same = isHead
                              ? memcmp(copied, original, 8) == 0 && memcmp(copied + 12, original + 12, length - 12) == 0
                              : memcmp(copied, original, length) == 0;
        if (!same)
            finding("a table is not copied byte for byte");
        at += (qint64(length) + 3) & ~qint64(3);
    }
    if (at != font.size())
        finding("the face has bytes after its last table");
    if (head && wordSum(font) != 0xB1B0AFBA)
        finding("the whole file's checksum is wrong");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > std::size_t(std::numeric_limits<int>::max()))
        return 0;
    // Raw data, not a copy: a copy would end in a NUL that hides reads past the end.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (const int face : {0, 1}) {
        const QByteArray font = collectionFace(bytes, face);
        if (font.isEmpty())
            continue;
        if (!bytes.startsWith("ttcf")) {
            if (face != 0 || font != bytes)
                finding("a single font came back changed, or as a second face");
            continue;
        }
        checkFace(bytes, face, font);
        if (collectionFace(font) != font)
            finding("the standalone face is refused or changed when read again");
    }
    return 0;
}
