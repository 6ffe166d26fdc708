#!/usr/bin/env bash
# Tries the portable zip as a user would get it, in a fresh Wine prefix on the
# real windows platform: unpack it, start the program from another folder,
# type a misspelt word (the zip's Hunspell and dictionaries underline it),
# fill in the required fields and submit (the data file lands beside the
# program, with CR LF), export a PDF, restart (the form comes back: an Import
# and a second export show the same values; a second start on the folder ends and brings
# the window back), and restart once more with msyh.ttf in the place of
# msyh.ttc, as on Windows 7, for a third export, the program killed before
# and the Wine server ended. The window is driven with xdotool. Before that,
# the zip as a download: its checksum, the licence and notices, the version
# in its read-me, the dictionaries, the source archive beside it, no debug
# sections, and the exe's version resource and manifest.
#   tests/windows_zip.sh ZIP VERSION
# Needs WINEPREFIX (a fresh prefix with the export font in its Fonts folder)
# and DISPLAY (an X server without a window manager; one is started here).
set -euo pipefail
zip=$1
version=$2
here=$(cd "$(dirname "$0")/.." && pwd)
drive=$WINEPREFIX/drive_c
shots=$(realpath -m "${ZIP_SHOTS:-$(mktemp -d)}")
mkdir -p "$shots"
export WINEDEBUG=-all

unzip -q "$zip" -d "$drive"
program='C:\hkjobform\hkjobform.exe'
folder=$drive/hkjobform
[ ! -e "$folder/hk_app_data.json" ]

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT

fail() {
    echo "windows zip: $*" >&2
    import -window root "$shots/failure.png" 2>/dev/null && echo "screen: $shots/failure.png" >&2
    exit 1
}

# Older versions of Notepad read UTF-8 as such only behind a byte-order mark.
readme=$folder/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt does not start with a UTF-8 byte-order mark"
tail -c +4 "$readme" | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "README.txt is not UTF-8 after its mark"
[ "$(head -c 6 "$readme" | tail -c 3 | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "README.txt has two byte-order marks"
echo "README.txt: UTF-8 with a byte-order mark, $(wc -l <"$readme") lines"
[ "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"

# The download: named by the version, checked by SHA256SUMS beside it, and
# named so in the README.
[ "$(basename "$zip")" = "hkjobform-$version-windows-x64.zip" ] || fail "the zip's name does not carry version $version"
(cd "$(dirname "$zip")" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not match the zip"
grep -qF "$(basename "$zip")" "$here/README.md" || fail "README.md does not name $(basename "$zip")"

# The licence and the notices, and a notice for every DLL shipped.
for text in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ "$(head -c 3 "$folder/$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "no $text with a byte-order mark in the zip"
done
grep -q 'MIT License' "$folder/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
notices=$folder/THIRD-PARTY-NOTICES.txt
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$notices" && grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$notices" ||
    fail "the notices lack the LGPL-3.0 or the GCC Runtime Library Exception"
while read -r dll; do
    grep -qF "$dll" "$notices" || fail "THIRD-PARTY-NOTICES.txt does not name $dll"
done < <(cd "$folder" && find . -iname '*.dll' | sed 's|^\./||')

# The read-me names the version.
grep -qF "Version $version" "$readme" && ! grep -qF '@VERSION@' "$readme" || fail "README.txt does not name version $version"

# The spelling dictionaries beside the program.
for file in en_GB.aff en_GB.dic en_US.aff en_US.dic; do
    [ -s "$folder/dictionaries/$file" ] || fail "no dictionaries/$file in the zip"
done

# The source archive beside the zip: listed in SHA256SUMS (checked above), it
# unpacks and checks itself, holds what the notices say it holds, and its
# Debian source packages are whole or name what they lack with its checksum.
sources=hkjobform-$version-source.tar
grep -qE "^[0-9a-f]{64}  $sources\$" "$(dirname "$zip")/SHA256SUMS" || fail "SHA256SUMS does not list $sources"
unpacked=$(mktemp -d)
tar -xf "$(dirname "$zip")/$sources" -C "$unpacked" || fail "$sources does not unpack"
top=$unpacked/hkjobform-$version-source
(cd "$top" && sha256sum --check --strict --quiet SHA256SUMS) || fail "the files in $sources do not match its SHA256SUMS"
[ "$(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)" = "$(cut -c67- "$top/SHA256SUMS" | sort)" ] ||
    fail "$sources holds files its SHA256SUMS does not list"
grep -qF "hkjobform-$version-source.tar" "$notices" || fail "the notices do not name $sources"
cited=$(sed -n '/^S\. Where the source is/,/^L\. /s|^  \([a-z]*\)/ .*|\1|p' "$notices" | tr -d '\r' | sort)
held=$(cd "$top" && find . -mindepth 1 -maxdepth 1 -type d | sed 's|^\./||' | sort)
[ -n "$cited" ] && [ "$cited" = "$held" ] || fail "the notices cite the folders \"$cited\", $sources holds \"$held\""
qt_tarball=$(grep -o 'qtbase-opensource-src_[^ ]*\.orig\.tar\.xz' "$notices" | head -n 1)
[ -f "$top/qtbase/$qt_tarball" ] || fail "$sources lacks qtbase/$qt_tarball, which the notices name"
tar -xzf "$top/hkjobform-$version.tar.gz" -C "$unpacked" "hkjobform-$version/CMakeLists.txt" &&
    grep -q "VERSION $version" "$unpacked/hkjobform-$version/CMakeLists.txt" ||
    fail "$sources does not hold the program's source at version $version"
for dsc in "$top"/*/*.dsc; do
    while read -r sum size file; do
        folder_of=$(basename "$(dirname "$dsc")")
        if [ -f "$(dirname "$dsc")/$file" ]; then
            [ "$(sha256sum <"$(dirname "$dsc")/$file" | cut -d' ' -f1)" = "$sum" ] || fail "$file does not match $(basename "$dsc")"
        else
            grep -qF "$folder_of/$file: $size bytes, SHA-256 $sum" "$top/README.txt" ||
                fail "$sources neither holds nor names $file of $(basename "$dsc")"
        fi
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) \([0-9]*\) \(.*\)$/\1 \2 \3/p' "$dsc")
done
echo "$sources: $(du -k "$(dirname "$zip")/$sources" | cut -f1) KB, the folders the notices cite ($(tr '\n' ' ' <<<"$held")), checksums whole"
rm -rf "$unpacked"

# Every program file without debug sections or symbols, as stripped when packed.
while read -r pe; do
    sections=$(x86_64-w64-mingw32-objdump -h "$pe" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
    [ -z "$sections" ] || fail "$pe has debug sections: $sections"
    x86_64-w64-mingw32-objdump -t "$pe" | grep -qx 'no symbols' || fail "$pe has a symbol table"
done < <(find "$folder" -iname '*.dll' -o -iname '*.exe')

# What Windows shows in Properties > Details, read back from the program.
exe=$folder/hkjobform.exe
details=$("$here/tests/pe_resources.py" version "$exe") || fail "hkjobform.exe has no version resource"
for line in "FixedFileVersion: $version.0" "FixedProductVersion: $version.0" "FileVersion: $version" \
    "ProductVersion: $version" "ProductName: 香港求职招聘申请表 · Hong Kong job application form" \
    "OriginalFilename: hkjobform.exe" "Translation: 080404b0"; do
    grep -qxF "$line" <<<"$details" || fail "the version resource lacks \"$line\": $details"
done
for key in FileDescription LegalCopyright; do
    grep -q "^$key: ..." <<<"$details" || fail "the version resource has no $key"
done
manifest=$("$here/tests/pe_resources.py" manifest "$exe") || fail "hkjobform.exe has no manifest"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.read())' <<<"$manifest" ||
    fail "the manifest is not XML"
# Qt sets the DPI awareness itself when it starts; a manifest's would override it.
! grep -qi 'dpiAware' <<<"$manifest" || fail "the manifest sets the DPI awareness"
for part in "version=\"$version.0\"" 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'; do
    grep -qF "$part" <<<"$manifest" || fail "the manifest lacks $part"
done
echo "hkjobform.exe: version $version, product name and manifest read back; $(find "$folder" -iname '*.dll' -o -iname '*.exe' | wc -l) program files without debug sections"

# The window named $1, waited for up to 60 s.
window() {
    local id=""
    for _ in $(seq 600); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || fail "no window \"$1\""
    echo "$id"
}

gone() {
    for _ in $(seq 300); do
        xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "window \"$1\" stays open"
}

key() {
    xdotool key --clearmodifiers "$@"
    sleep 0.3
}

# Starts the program from the users folder, through its full Windows path.
start() {
    (cd "$drive/users" && wine "$program" >"$shots/program.log" 2>&1) &
    main=$(window "Wendrel App")
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    sleep 2
}

export_pdf() {
    key ctrl+shift+e
    dialog=$(xdotool getactivewindow)
    sleep 1
    # The name field holds a proposed name: replace it.
    key End shift+Home
    xdotool type --delay 30 "$1"
    key Return
    done_box=$(window "完成")
    import -window root "$shots/$2-done.png"
    xdotool windowactivate --sync "$done_box" 2>/dev/null || true
    key Return
    gone "完成"
    : "$dialog"
}

start
import -window root "$shots/started.png"
# The zip's spell checker and its dictionaries, found and used: a misspelt
# word typed in the first field (the position, free English text) gets the
# red wave within 20 s of the start; it is then replaced by the value below.
redness() {
    import -window "$main" "$shots/$1.png"
    convert "$shots/$1.png" -fx '(r - max(g, b)) > 0.235' -format '%[fx:round(mean * w * h)]' info:
}
before=$(redness spelling-before)
xdotool type --delay 20 "Acounts Asistant "
after=$before
deadline=$((SECONDS + 20))
while [ "$after" -le $((before + 20)) ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.5
    after=$(redness spelling-after)
done
[ "$after" -gt $((before + 20)) ] ||
    fail "no red wave under a misspelt word: the zip's Hunspell or its dictionaries unused ($before red pixels before, $after after)"
echo "spelling: \"Acounts Asistant\" waved in red ($((after - before)) red pixels more) by the zip's Hunspell and dictionaries"
key ctrl+a
# Focus starts in the first field; Tab walks the fields in form order.
# position, salary, available, name_cn, name_en, gender, dob, hkid,
# nationality, marital, phone, email. The date of birth is typed whole, day
# first, over the year that Tab selects.
fill() {
    local values=("Clerk" "" "" "Chan Tai Man" "CHAN Tai Man" "" "25/12/1985" "A123456(3)" "" "" "91234567" "chan@example.hk")
    for value in "${values[@]}"; do
        [ -z "$value" ] || xdotool type --delay 20 "$value"
        key Tab
    done
}
fill
key ctrl+s
submitted=$(window "已提交")
import -window root "$shots/submitted.png"
xdotool windowactivate --sync "$submitted" 2>/dev/null || true
key Return
gone "已提交"

data=$folder/hk_app_data.json
[ -f "$data" ] || fail "no data file beside the program"
grep -q '"hkid": "A123456(3)"' "$data" || fail "the data file lacks the identity card number"
grep -q '"dob": "1985-12-25"' "$data" || fail "the data file lacks the date of birth typed"
lines=$(wc -l <"$data")
crlf=$(grep -c $'\r$' "$data" || true)
[ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "not every line of the data file ends in CR LF ($crlf of $lines)"
echo "data file beside the program: $(wc -c <"$data") bytes, $lines CR LF line breaks"

export_pdf 'C:\users\first.pdf' first
key alt+F4
gone "Wendrel App"
wineserver -w

start
import -window root "$shots/restarted.png"
# Import over the form it shows, which asks nothing.
key ctrl+o

# A second start on the same folder ends by itself, without a window of its
# own, and brings the minimised window back to the front.
windows_before=$(xdotool search --name "^Wendrel App\$" | wc -l)
xdotool windowminimize --sync "$main" 2>/dev/null || true
(cd "$drive/users" && wine "$program" >"$shots/second.log" 2>&1) &
second=$!
for _ in $(seq 300); do kill -0 $second 2>/dev/null || break; sleep 0.1; done
kill -0 $second 2>/dev/null && fail "a second start on the same folder is still running after 30 s"
status=0
wait $second || status=$?
[ $status -eq 0 ] || fail "a second start on the same folder ended with status $status"
[ "$(xdotool search --name "^Wendrel App\$" | wc -l)" -eq "$windows_before" ] || fail "a second start opened a window"
for _ in $(seq 50); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break; sleep 0.1; done
[ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] || fail "after a second start the window is not active"
echo "a second start on the same folder ended and brought the window back"
export_pdf 'C:\users\second.pdf' second
# Killed, and the Wine server ended with it: the next start mostly gets the
# process id that the lock left behind names, and must open all the same.
lock=$folder/hk_app_data.json.lock
wine taskkill /f /im hkjobform.exe >/dev/null 2>&1 || true
gone "Wendrel App"
wineserver -k 2>/dev/null || true
wineserver -w
[ -s "$lock" ] || fail "the killed program left no lock"
killed_pid=$(head -1 "$lock" | tr -d '\r')

# Face 0 of the collection as a single font, made by fontTools, not by the
# program. The python3 first on PATH (a virtualenv, say) may lack Debian's modules.
fonts=$drive/windows/Fonts
python=""
for candidate in python3 /usr/bin/python3; do
    "$candidate" -c 'import fontTools' 2>/dev/null && python=$candidate && break
done
[ -n "$python" ] || fail "no python3 with fontTools (Debian package python3-fonttools)"
"$python" -c 'import sys; from fontTools.ttLib import TTCollection; TTCollection(sys.argv[1]).fonts[0].save(sys.argv[2])' \
    "$fonts/msyh.ttc" "$fonts/msyh.ttf"
rm "$fonts/msyh.ttc"
start
echo "killed, the Wine server ended, started again: the window opened (lock of process $killed_pid, now $(head -1 "$lock" | tr -d '\r'))"
export_pdf 'C:\users\third.pdf' third
key alt+F4
gone "Wendrel App"

# Qt's file dialog keeps its folders in HKCU\Software\QtProject unless kept from it.
if wine reg query 'HKCU\Software\QtProject' >"$shots/registry.txt" 2>&1; then
    fail "the registry holds Qt's key HKCU\Software\QtProject: $(tr -d '\r' <"$shots/registry.txt")"
fi
echo "registry: no key HKCU\Software\QtProject after three exports, a submit and an Import"

for pdf in first second third; do
    file=$drive/users/$pdf.pdf
    [ -s "$file" ] || fail "no $pdf.pdf"
    fonts=$(pdffonts "$file" | tail -n +3)
    [ "$(echo "$fonts" | wc -l)" -eq 1 ] || fail "$pdf.pdf does not use exactly one font: $fonts"
    # name, type (two words), encoding, emb, sub, uni, object, generation
    echo "$fonts" | awk '$(NF-7)=="CID" && $(NF-6)=="TrueType" && $(NF-4)=="yes" && $(NF-2)=="yes" {ok=1} END {exit !ok}' ||
        fail "$pdf.pdf: the font is no embedded CID TrueType font with a ToUnicode map: $fonts"
    # Qt writes no subset tag into the font's name, so pdffonts says "no"
    # under sub; the size shows the subset: the face alone is megabytes.
    [ "$(wc -c <"$file")" -lt 200000 ] || fail "$pdf.pdf is too large for a subset font"
    text=$(pdftotext -enc UTF-8 "$file" -)
    for value in "Clerk" "Chan Tai Man" "CHAN Tai Man" "A123456(3)" "91234567" "chan@example.hk" "申请职位"; do
        grep -qF "$value" <<<"$text" || fail "$pdf.pdf lacks \"$value\""
    done
    pdftoppm -png -r 60 -f 1 -l 1 "$file" "$shots/$pdf"
    echo "$pdf.pdf: $(wc -c <"$file") bytes, $(pdfinfo "$file" | awk '/^Pages:/ {print $2}') pages; font: $(echo "$fonts" | awk '{print $1}')"
done
echo "windows zip: passed (screens in $shots)"
