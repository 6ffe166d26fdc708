#!/usr/bin/env bash
# Fetches a Debian 12 source package (its .dsc and the files it names) into a
# folder, with a package list of its own kept in APT_DIR, so the machine's apt
# sources need no deb-src line; not fetched again while the folder holds the
# package (in that version, where one is given).
#   scripts/debian-source.sh PACKAGE[=VERSION] FOLDER APT_DIR
# Exits with 3 where the .dsc came but a file it names did not; FOLDER/directory
# then names the package's folder in the Debian archive.
set -euo pipefail
package=$1
dest=$2
apt=$(realpath -m "$3")
name=${package%%=*}
version=${package#"$name"}
version=${version#=}
# The .dsc is named without the epoch.
compgen -G "$dest/${name}_${version:+${version#*:}}*.dsc" >/dev/null && exit 0
opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
# shellcheck disable=SC2016 # apt's own placeholders
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' 'Identifier: Packages' |
    awk '$4 == "Debian" {print "deb-src", $1, $2, $3}' | sort -u >"$apt/sources.list"
[ -s "$apt/sources.list" ] || { echo "apt knows no Debian archive to fetch $name from (run apt-get update)" >&2; exit 1; }
rm -rf "$dest" && mkdir -p "$dest"
apt-get "${opts[@]}" update </dev/null >"$apt/log" 2>&1 || { cat "$apt/log" >&2; exit 1; }
(cd "$dest" && apt-get "${opts[@]}" source --download-only "$package") </dev/null >>"$apt/log" 2>&1 && exit 0
# A mirror may lack a file the .dsc names: with the .dsc at hand, that file is
# still named exactly, with its checksum and its folder in the archive.
compgen -G "$dest/${name}_*.dsc" >/dev/null || { cat "$apt/log" >&2; exit 1; }
grep '^E:' "$apt/log" >&2
apt-cache "${opts[@]}" showsrc "$name" | sed -n 's/^Directory: //p' | head -n 1 >"$dest/directory"
exit 3
