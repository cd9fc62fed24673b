#!/usr/bin/env bash
# Times `yendra-data search` as a whole process over a collection of 100,000 records, so it can be
# compared with other command-line bookmark tools. Usage: bench/tools/search_command.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
tool=$build/bin/yendra-data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" init "$work/data"
python3 - "$work/records.jsonl" <<'PY'
import json, random, sys
random.seed(7)
words = ["新闻", "百度", "地图", "音乐", "视频", "邮箱", "Python", "docs", "GitHub", "weather", "shop", "论坛"]
keys = {"新闻": "xw", "百度": "bd", "地图": "dt", "音乐": "yy", "视频": "sp", "邮箱": "yx", "论坛": "lt"}
n_total = 100000
rows = []
children = []
for rec in range(3, n_total + 1):
    title = " ".join(random.choice(words) for _ in range(random.randint(2, 4))) + f" {rec}"
    key = " ".join(keys.get(w, w) for w in title.split(" "))
    rows.append({"rec": rec, "a": title, "b": f"https://www{rec % 97}.example.com/p/{rec}", "c": "", "d": key,
                 "e": "1@", "f": "", "g": 1, "h": 0, "i": 0, "j": 1, "k": 0, "m": False, "n": False, "o": False})
    children.append(rec)
head = [{"rec": 1, "a": "我的收藏", "b": "u" + "".join(f"{c}u" for c in children), "c": "", "d": "", "e": "1@",
         "f": "0", "g": 0, "h": 0, "i": 0, "j": 0, "k": 0, "m": False, "n": False, "o": False},
        {"rec": 2, "a": "", "b": "u", "c": "", "d": "0*", "e": "", "f": "", "g": 0, "h": 0, "i": 0, "j": 0,
         "k": 0, "m": False, "n": False, "o": False}]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for r in head + rows:
        f.write(json.dumps(r, ensure_ascii=False) + "\n")
PY
"$tool" load "$work/data" "$work/records.jsonl"

runs=10
for query in bd github 新闻 zzzq; do
    start=$(date +%s%N)
    for _ in $(seq $runs); do "$tool" search "$work/data" "$query" >/dev/null; done
    end=$(date +%s%N)
    hits=$("$tool" search "$work/data" "$query" | wc -l)
    echo "search '$query': $(( (end - start) / runs / 1000000 )) ms per run, $hits results"
done
