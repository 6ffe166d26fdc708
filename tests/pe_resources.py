#!/usr/bin/env python3
"""Reads back what a Windows program says about itself, without Windows.

    pe_resources.py version FILE    the version resource, one "Key: Value" a line
    pe_resources.py manifest FILE   the application manifest as it is stored

Exits 1 when the file holds no such resource.
"""
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24


def resources(data):
    """{type id: [bytes of every resource of that type]} from the .rsrc tree."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    table = []
    for i in range(sections):
        header = optional + optional_size + 40 * i
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, header + 8)
        table.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in table:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address outside every section")

    if not rsrc_size:
        return {}
    base = offset(rsrc_rva)
    found = {}

    def walk(directory, type_id, depth):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            kind = type_id if depth else (None if name & 0x80000000 else name)
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, kind, depth + 1)
            else:
                rva, size = struct.unpack_from("<II", data, base + target)
                start = offset(rva)
                found.setdefault(kind, []).append(data[start:start + size])

    walk(0, None, 0)
    return found


def block(data, at):
    """One VS_VERSIONINFO-style block: (key, value, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    if is_text:
        value = value.decode("utf-16-le").rstrip("\0")
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        children.append(block(data, child))
        child = (children[-1][3] + 3) & ~3
    return key, value, children, end


def version_lines(data):
    key, fixed, children, _ = block(data, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError("not a version resource")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("no fixed file information")
    dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    yield "FixedFileVersion: " + dotted(file_ms, file_ls)
    yield "FixedProductVersion: " + dotted(product_ms, product_ls)
    for name, _, tables, _ in children:
        for table, value, entries, _ in tables:
            if name == "StringFileInfo":
                yield "StringTable: " + table
                for entry, text, _, _ in entries:
                    yield f"{entry}: {text}"
            elif name == "VarFileInfo" and table == "Translation":
                pairs = struct.iter_unpack("<HH", value)
                yield "Translation: " + " ".join(f"{lang:04x}{codepage:04x}" for lang, codepage in pairs)


def main():
    what, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        try:
            found = resources(f.read())
        except (ValueError, struct.error) as error:
            print(f"{path}: {error}", file=sys.stderr)
            return 1
    wanted = {"version": RT_VERSION, "manifest": RT_MANIFEST}[what]
    if wanted not in found:
        print(f"{path}: no {what} resource", file=sys.stderr)
        return 1
    if what == "version":
        sys.stdout.write("".join(line + "\n" for line in version_lines(found[wanted][0])))
    else:
        sys.stdout.buffer.write(found[wanted][0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
