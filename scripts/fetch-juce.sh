#!/usr/bin/env bash
# Fetches JUCE 8.0.6 from Debian's own source package into a cache folder that git
# ignores. The machine's apt configuration is left untouched: the lists and the cache
# used here live in a private folder, and the archive address is read from the
# machine's own apt sources.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache="${ZEQ_DEPS_DIR:-$here/.deps}"
version="8.0.6+ds-2"
dest="$cache/juce-8.0.6"

if [ -f "$dest/CMakeLists.txt" ]; then
    exit 0
fi

# The first Debian archive (not the security one) named in the machine's sources.
archive=""
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    while read -r key value _; do
        if [ "$key" = "URIs:" ] && [[ "$value" != *security* ]] && [[ "$value" == */debian ]]; then
            archive="$value"; break 2
        fi
    done < "$f"
done
if [ -z "$archive" ] && [ -f /etc/apt/sources.list ]; then
    archive=$(awk '$1=="deb" && $2 !~ /security/ && $2 ~ /\/debian\/?$/ {print $2; exit}' /etc/apt/sources.list)
fi
[ -n "$archive" ] || { echo "no Debian archive found in the apt sources" >&2; exit 1; }

state="$cache/apt-state"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive trixie main" > "$state/sources.list"

apt_opts=(
    -o "Dir::Etc::SourceList=$state/sources.list"
    -o "Dir::Etc::SourceParts=-"
    -o "Dir::State::Lists=$state/lists"
    -o "Dir::Cache=$state/cache"
    -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" update -qq
(cd "$state/src" && apt-get "${apt_opts[@]}" source --download-only "juce=$version" -qq)

rm -rf "$dest.tmp"
dpkg-source --no-check -x "$state/src/juce_${version}.dsc" "$dest.tmp" >/dev/null
mv "$dest.tmp" "$dest"
echo "JUCE unpacked in $dest"
