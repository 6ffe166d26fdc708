#!/usr/bin/env python3
"""Writes small seed fonts for the font collection fuzzer into FOLDER.

    fuzz/font_seeds.py FOLDER [FONT...]

Hand-made shapes (a collection whose faces share a table and end unpadded, a
single TrueType font, a CFF font, a version 2 collection header), and for each
FONT given, a copy of its layout: every face and table record as in the font,
each table cut to its first 64 bytes, so that the seeds stay a few kilobytes
where the fonts are megabytes.
"""
import os
import struct
import sys

HEAD = struct.pack(">IIII", 0x00010000, 0x00010000, 0, 0x5F0F3CF5) + bytes(38)


def pad(data):
    return data + bytes(-len(data) % 4)


def table_checksum(data):
    data = pad(data)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def collection(faces, version=1, versions=None):
    """faces: per face a list of (tag, bytes); a table object used by two faces is stored once."""
    header_size = 12 + 4 * len(faces) + (12 if version == 2 else 0)
    at = header_size + sum(12 + 16 * len(tables) for tables in faces)
    data, where = b"", {}
    directories, offsets = b"", []
    for index, tables in enumerate(faces):
        offsets.append(header_size + len(directories))
        flavour = (versions or [0x00010000] * len(faces))[index]
        directories += struct.pack(">IHHHH", flavour, len(tables), 16, 0, 0)
        for tag, table in tables:
            if id(table) not in where:
                data = pad(data)
                where[id(table)] = at + len(data)
                data += table
            directories += struct.pack(">4sIII", tag, table_checksum(table), where[id(table)], len(table))
    header = b"ttcf" + struct.pack(">HHI", version, 0, len(faces)) + b"".join(struct.pack(">I", o) for o in offsets)
    if version == 2:
        header += bytes(12)
    return header + directories + data


def single(tables, flavour=0x00010000):
    """A font that is no collection: the collection's only face, moved to the start."""
    whole = collection([tables], versions=[flavour])
    face = whole[16:]
    out = bytearray(face)
    for i in range(len(tables)):
        record = 12 + 16 * i
        offset = struct.unpack(">I", face[record + 8:record + 12])[0]
        out[record + 8:record + 12] = struct.pack(">I", offset - 16)
    return bytes(out)


def layout_of(font):
    """The faces of font, each as its list of (tag, first 64 bytes), tables shared as in the font."""
    if font[:4] == b"ttcf":
        count = struct.unpack(">I", font[8:12])[0]
        starts = struct.unpack(">%dI" % count, font[12:12 + 4 * count])
    else:
        starts = (0,)
    cut, faces, flavours = {}, [], []
    for start in starts:
        flavour, count = struct.unpack(">IH", font[start:start + 6])
        tables = []
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", font[start + 12 + 16 * i:start + 28 + 16 * i])
            key = (offset, length)
            if key not in cut:
                cut[key] = font[offset:offset + min(length, 64)]
            tables.append((tag, cut[key]))
        faces.append(tables)
        flavours.append(flavour)
    if font[:4] == b"ttcf":
        return collection(faces, versions=flavours)
    return single(faces[0], flavours[0])


def main():
    folder, fonts = sys.argv[1], sys.argv[2:]
    os.makedirs(folder, exist_ok=True)
    glyf, cmap = b"g" * 9, b"\x00\x00\x00\x01" + b"c" * 7
    seeds = {
        "two-faces.ttc": collection([[(b"cmap", cmap), (b"glyf", glyf), (b"head", HEAD)],
                                     [(b"glyf", glyf), (b"head", HEAD[:54])]]),
        "version-2.ttc": collection([[(b"head", HEAD), (b"name", b"n" * 6)]], version=2),
        "single.ttf": single([(b"cmap", cmap), (b"glyf", glyf), (b"head", HEAD)]),
        "cff.otf": single([(b"CFF ", b"\x01\x00\x04\x01"), (b"head", HEAD)], flavour=0x4F54544F),
        "apple.ttf": single([(b"head", HEAD)], flavour=0x74727565),
    }
    for path in fonts:
        try:
            with open(path, "rb") as file:
                seeds["layout-" + os.path.basename(path)] = layout_of(file.read())
        except (OSError, struct.error):
            print("font_seeds: skipped " + path, file=sys.stderr)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)


if __name__ == "__main__":
    main()
