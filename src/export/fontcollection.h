#pragma once

#include <QByteArray>

/// A standalone font file for one face of a TrueType collection (.ttc): the
/// face's tables copied out of the collection behind an offset table of their
/// own, with the offsets and the checksum in 'head' made right. A plain
/// TrueType or OpenType font file comes back unchanged for face 0. Empty when
/// the bytes are neither, are cut short, or have no such face.
///
/// Windows' font engine opens no collection from a file path or from memory;
/// the single face it does open.
QByteArray collectionFace(const QByteArray &fontFile, int face = 0);
