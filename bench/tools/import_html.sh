#!/usr/bin/env bash
# Imports a browser bookmark file of 100,000 bookmarks in 100 folders with `yendra-data import-html`
# and with buku (Debian's command-line bookmark manager) in the same run, each into a fresh
# collection, and prints each one's median over several runs and their ratio.
#   bench/tools/import_html.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-3}
tool=$build/bin/yendra-data
"$root/scripts/setup" --bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/bookmarks.html" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n")
    f.write("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n")
    for folder in range(100):
        f.write(f"    <DT><H3 ADD_DATE=\"1700000000\">文件夹 {folder}</H3>\n    <DL><p>\n")
        for i in range(1000):
            n = folder * 1000 + i
            f.write(f"        <DT><A HREF=\"https://site{n % 997}.example.com/page/{n}?q=a&amp;b={i}\" "
                    f"ADD_DATE=\"1700000000\">书签 &amp; page {n}</A>\n")
        f.write("    </DL><p>\n")
    f.write("</DL><p>\n")
PY

# Milliseconds of one run of a shell command.
elapsed() {
    local start end
    start=$(date +%s%N)
    sh -c "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

ours=()
theirs=()
for run in $(seq "$runs"); do
    rm -rf "$work/data" "$work/buku"
    "$tool" init "$work/data" >/dev/null
    ours+=("$(elapsed "'$tool' import-html '$work/data' '$work/bookmarks.html'")")
    mkdir -p "$work/buku"
    theirs+=("$(elapsed "HOME='$work/buku' XDG_DATA_HOME='$work/buku' buku --nostdin --tacit --import '$work/bookmarks.html' </dev/null")")
done
"$tool" check "$work/data" >/dev/null
a=$(printf '%s\n' "${ours[@]}" | median)
b=$(printf '%s\n' "${theirs[@]}" | median)
echo "yendra-data import-html: ${a} ms (median of $runs)"
echo "buku --import:           ${b} ms (median of $runs)"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio yendra-data / buku: %.3f\n", a / b }'
