#!/usr/bin/env bash
# The real program on a plain X server (Xvfb), first without a compositing manager, then with
# Debian's xcompmgr started and stopped while it runs: the shadow frame and the pull tab never show
# black where their faces are transparent, and with the compositing manager the soft shadow appears.
# Skips where Xvfb, xdotool, xcompmgr or ImageMagick is missing (scripts/setup --e2e installs them).
#   tst_desktoplook.sh PROGRAM DATA_TOOL
set -euo pipefail
program=$1
data_tool=$2
for tool in Xvfb xdotool xcompmgr convert import display; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 0
    fi
done

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A program folder of its own with a collection of a few bookmarks, so the sidebar shows its list.
mkdir -p "$tmp/program"
cp "$program" "$tmp/program/yendra"
"$data_tool" init "$tmp/program/data" >/dev/null
"$data_tool" dump "$tmp/program/data" | sed 's/"b":"","c":"","d":"","e":"1@"/"b":"u3u4u","c":"","d":"","e":"1@"/' \
    > "$tmp/collection.jsonl"
for n in 3 4; do
    printf '{"rec":%d,"a":"Page %d","b":"http://page%d.example/","c":"","d":"Page %d","e":"1@","f":"","g":1,' $n $n $n $n
    printf '"h":0,"i":0,"j":1,"k":0,"m":false,"n":false,"o":false}\n'
done >> "$tmp/collection.jsonl"
"$data_tool" load "$tmp/program/data" "$tmp/collection.jsonl"

# The X server, on a display number it picks itself.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 -u "$fd" number || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A light desktop behind everything, so black shows.
convert -size 1280x800 gradient:'#6688bb-#cfe0f5' "$tmp/desktop.png"
display -geometry 1280x800+0+0 "$tmp/desktop.png" &
pids+=($!)
sleep 1
"$tmp/program/yendra" >"$tmp/program.log" 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --name '^Yendra$' >/dev/null
xdotool mousemove 640 400

# The backdrop's left edge is 490 on a 1280-wide screen; the sidebar covers 510 to 769.
shot() { sleep 1.5; import -window root "$tmp/$1.png"; }
# Pixels darker than 16 % grey in a part of a screenshot.
dark() { convert "$tmp/$1.png" -crop "$2" +repage -colorspace Gray -threshold 16% -negate \
    -format '%[fx:round(mean*w*h)]' info:; }
brightness() { convert "$tmp/$1.png" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }
beside_sidebar() {
    local name=$1
    for part in 510x800+0+0 510x800+770+0; do
        [ "$(dark "$name" "$part")" -eq 0 ] || fail "$name: black pixels beside the sidebar in $part"
    done
}
pull_tab() {
    local name=$1
    xdotool mousemove 60 400
    shot "$name"
    [ "$(dark "$name" 1280x40+0+0)" -eq 0 ] || fail "$name: black pixels at the pull tab"
    [ "$(brightness "$name" 100x6+590+0)" != "$(brightness "$name" 100x6+60+0)" ] ||
        fail "$name: the pull tab is not shown"
    xdotool mousemove 640 1
    sleep 1
    xdotool mousemove 640 400
}
# The dark shadow at the backdrop's outer left edge (490 to 497) against the desktop beside it:
# darker only where the face is blended.
shadow_shown() {
    awk -v band="$(brightness "$1" 8x700+490+50)" -v desk="$(brightness "$1" 8x700+440+50)" \
        'BEGIN { exit !(band < desk - 0.02) }'
}

shot plain
beside_sidebar plain
shadow_shown plain && fail "plain: a shadow drawn without a compositing manager"
pull_tab plain-tab

xcompmgr >/dev/null 2>&1 &
compositor=$!
pids+=("$compositor")
shot composited
beside_sidebar composited
shadow_shown composited || fail "composited: no soft shadow beside the sidebar"
pull_tab composited-tab

kill "$compositor"
shot plain-again
beside_sidebar plain-again
shadow_shown plain-again && fail "plain-again: the shadow stays after the compositing manager ended"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; program output:" >&2
    cat "$tmp/program.log" >&2
    exit 1
fi
echo "desktop look: all checks passed"
