#!/usr/bin/env bash
# Writes the size table of docs/windows.md, between its two marker lines,
# from the files a run of scripts/windows.sh built: the zip, what it holds
# unpacked, each program file as built and as shipped (stripped), and the
# source archive.
#   scripts/windows-sizes.sh SIZES ZIP SOURCE_ARCHIVE DOC.md
# SIZES is what scripts/windows-package.sh wrote: path, size as built, size shipped.
set -euo pipefail
sizes=$1
zip=$2
sources=$3
doc=$4
python3 - "$sizes" "$zip" "$sources" "$doc" <<'PY'
import os, sys, zipfile
sizes, zip_path, sources, doc = sys.argv[1:]
rows = [line.rstrip('\n').split('\t') for line in open(sizes, encoding='utf-8') if line.strip()]
files = [(path, int(built), int(shipped)) for path, built, shipped in rows]
unpacked = sum(info.file_size for info in zipfile.ZipFile(zip_path).infolist())
saved = sum(built - shipped for _, built, shipped in files)
n = '{:,}'.format
table = ['| | as built | in the zip |', '|---|---|---|',
         f'| the zip | | {n(os.path.getsize(zip_path))} bytes |',
         f'| unpacked | {n(unpacked + saved)} bytes | {n(unpacked)} bytes |']
table += [f'| `{path}` | {n(built)} | {n(shipped)} |' for path, built, shipped in sorted(files, key=lambda f: -f[1])]
table.append(f'| the source archive, `{os.path.basename(sources)}` | | {n(os.path.getsize(sources))} bytes |')
begin, end = '<!-- the sizes: written by scripts/windows.sh -->', '<!-- end of the sizes -->'
text = open(doc, encoding='utf-8').read()
head, rest = text.split(begin + '\n', 1)
_, tail = rest.split(end + '\n', 1)
new = head + begin + '\n' + '\n'.join(table) + '\n' + end + '\n' + tail
if new != text:
    open(doc, 'w', encoding='utf-8').write(new)
PY
