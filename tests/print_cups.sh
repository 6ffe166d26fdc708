#!/usr/bin/env bash
# Prints the filled form through a private CUPS server to a cups-pdf queue,
# as the print dialog does, and reads the printed PDF back with poppler: on
# A4 and on Letter paper, where the A4 page must be scaled to fit, not cut;
# then only page 2, twice, where CUPS must get that page and the copies.
#
# print_cups.sh PRINTFORM FORM.json
set -u
printform=$1
form=$2

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    [ -f "$work/log/error_log" ] && tail -n 20 "$work/log/error_log"
    exit 1
}

[ "$(id -u)" = 0 ] || skip "cups-pdf's backend runs only as root, and this is not root"
for tool in cupsd lpadmin lpstat pdfinfo pdftotext python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x "$backend" ] && [ -f "$ppd" ] || skip "cups-pdf is not installed (package printer-driver-cups-pdf)"

work=$(mktemp -d)
cupsd_pid=
queue_conf=
cleanup() {
    [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
    [ -n "$queue_conf" ] && rm -f "$queue_conf"
    rm -rf "$work"
}
trap cleanup EXIT

# Everything the server keeps lies in the private folder; it listens only on
# a socket there, so it neither meets the system's CUPS nor the network.
chmod 755 "$work"
mkdir -p "$work"/{etc,spool,tmp,cache,state,log,out}
chmod 755 "$work"/{etc,cache,state,log}
chmod 1777 "$work"/{tmp,out}
chown root:lp "$work/spool" && chmod 710 "$work/spool"
cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
SystemGroup root
CONF
cat >"$work/etc/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
Browsing No
WebInterface No
PreserveJobFiles Yes
# Job records on disk at once, not half a minute later.
DirtyCleanInterval 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
export CUPS_SERVER=$work/cups.sock
# cups-pdf reads its settings from the system's folder, whichever server runs
# it: first those of its own queue, which lead its files and its log into the
# private folder; the device names them. A queue of its own per run keeps
# parallel runs apart.
queue=hkform-test-$$
queue_conf=/etc/cups/cups-pdf-$queue.conf
[ -d /etc/cups ] && [ -w /etc/cups ] || skip "cannot write cups-pdf's settings for the queue in /etc/cups"
cat >"$queue_conf" <<CONF
Out $work/out
AnonDirName $work/out
Log $work/log
Label 0
Grp root
CONF

cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
    [ -S "$work/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || { cupsd_pid=; skip "cupsd did not start: $(tail -n 3 "$work/log/error_log" 2>/dev/null)"; }
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || skip "cupsd takes no connections on its socket"
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" || fail "lpadmin could not add the cups-pdf queue"

# Prints on paper (and pages and copies: FROM TO COPIES), waits for
# cups-pdf's file and leaves its path in $printed, that of the document as
# CUPS received it in $job and that of CUPS's record of the job in $control.
print_on() {
    rm -f "$work"/out/*.pdf "$work"/spool/d*
    QT_QPA_PLATFORM=offscreen "$printform" "$queue" "$1" "$form" "${@:2}" || fail "printing on $1 failed"
    printed=
    for _ in $(seq 300); do
        printed=$(find "$work/out" -name '*.pdf' -size +0 | head -n 1)
        [ -n "$printed" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && break
        printed=
        sleep 0.1
    done
    [ -n "$printed" ] || fail "no PDF from cups-pdf on $1 within 30 s"
    job=$(find "$work/spool" -name 'd*-001' | head -n 1)
    [ -n "$job" ] || fail "CUPS kept no copy of the document printed on $1"
    control=${job%-001}
    control=${control%/d*}/c${control##*/d}
    [ -f "$control" ] || fail "CUPS kept no record of the job printed on $1"
}

# cups-pdf takes PostScript, and on the way there Ghostscript sets the PDF's
# fonts as Type 3 glyphs without their text. So the text is read from the
# document as it reached CUPS, and the page cups-pdf made is checked by its
# ink: where the page stands on the paper, and that nothing is cut off.
check() {
    python3 - "$printed" "$job" "$form" "$1" <<'PY' || fail "the pages printed on $1 are not as expected"
import json, re, subprocess, sys
printed, job, form, paper = sys.argv[1:]
problems = []
paper_size = (612, 792) if paper == "Letter" else (595, 842)
# The A4 page scaled to fit and centred on the paper.
scale = min(1, paper_size[0] / 595, paper_size[1] / 842)
offset = ((paper_size[0] - 595 * scale) / 2, (paper_size[1] - 842 * scale) / 2)

def run(*args):
    return subprocess.run(args, capture_output=True, check=True).stdout

for name, pdf in (("printed", printed), ("sent", job)):
    info = run("pdfinfo", pdf).decode()
    pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+)", info, re.M)
    if pages != 2:
        problems.append(f"{name}: {pages} pages, expected 2")
    if abs(float(size.group(1)) - paper_size[0]) > 1 or abs(float(size.group(2)) - paper_size[1]) > 1:
        problems.append(f"{name}: paper {size.group(1)} x {size.group(2)}, expected {paper_size}")

flat = re.sub(r"\s+", "", run("pdftotext", job, "-").decode())
for key, value in json.load(open(form, encoding="utf-8")).items():
    for part in value.split("\n"):
        if re.sub(r"\s+", "", part) not in flat:
            problems.append(f"{key}: {part!r} is not in the printed text")
for n in (1, 2):
    if f"第{n}页/共2页" not in flat:
        problems.append(f"no page number {n}")

# Ink of each printed page at two pixels a point: the group titles start at
# 50 pt, values end before 536 pt, the page number stands near 30 pt above
# the foot, all scaled and moved with the page.
for page in (1, 2):
    pgm = run("pdftoppm", "-gray", "-r", "144", "-f", str(page), "-l", str(page), printed)
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", pgm)
    w, h = int(header.group(1)), int(header.group(2))
    pixels = pgm[header.end():]
    ink = [(i % w, i // w) for i, v in enumerate(pixels) if v < 224]
    if not ink:
        problems.append(f"page {page} is blank")
        continue
    left = min(x for x, _ in ink) / 2
    right = (max(x for x, _ in ink) + 1) / 2
    bottom = (h - max(y for _, y in ink) - 1) / 2
    if abs(left - (offset[0] + 50 * scale)) > 3:
        problems.append(f"page {page}: ink starts at {left} pt")
    if right > offset[0] + 536 * scale + 2:
        problems.append(f"page {page}: ink reaches {right} pt")
    if not (offset[1] + 22 * scale - 3 < bottom < offset[1] + 30 * scale + 3):
        problems.append(f"page {page}: the lowest ink is {bottom} pt above the foot")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY
}

print_on A4
check A4
print_on Letter
check Letter

# Page 2 alone, two copies: CUPS receives that one page, and the copies as
# the job's "copies" attribute (in its record, IPP's binary encoding: value
# tag 0x21, the name's length and the name, the value's length, the value).
print_on A4 2 2 2
python3 - "$job" "$control" <<'PY' || fail "page 2 in two copies did not reach CUPS as asked"
import re, subprocess, sys
job, control = sys.argv[1:]
problems = []
pages = int(re.search(r"^Pages:\s+(\d+)", subprocess.run(["pdfinfo", job], capture_output=True, check=True, text=True).stdout, re.M).group(1))
if pages != 1:
    problems.append(f"{pages} pages sent, expected 1")
flat = re.sub(r"\s+", "", subprocess.run(["pdftotext", job, "-"], capture_output=True, check=True).stdout.decode())
if "第2页/共2页" not in flat or "第1页/共2页" in flat:
    problems.append("the page sent is not page 2")
record = open(control, "rb").read()
found = re.search(rb"\x21\x00\x06copies\x00\x04(....)", record, re.S)
copies = int.from_bytes(found.group(1), "big") if found else None
if copies != 2:
    problems.append(f"copies in CUPS's record of the job: {copies}, expected 2")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY

# A queue that takes no jobs: the print fails and says why, in CUPS's words.
cupsreject "$queue" || fail "cupsreject could not close the queue"
if refusal=$(QT_QPA_PLATFORM=offscreen "$printform" "$queue" A4 "$form" 2>&1); then
    fail "printing to a queue that takes no jobs reported success"
fi
case $refusal in
*"$queue"*"not accepting jobs"*) ;;
*) fail "the refusal does not give CUPS's reason: $refusal" ;;
esac
echo "printed through cups-pdf on A4 and Letter, page 2 in two copies; a closed queue is reported: $refusal"
