#!/usr/bin/env bash
# Makes docs/screenshot.png and docs/screenshot-200.png: the program with a few anniversaries,
# under its own X server, at 100 % and at 200 % (QT_SCALE_FACTOR=2); then the pictures of the
# forms (docs/editor-*.png, docs/settings-*.png, docs/panel-contrast.png).
# Usage: docs/screenshot.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

work=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-shot.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "timed out: $*" >&2; exit 1; }
        sleep 0.1
    done
}

# Room for the panel at 300, 50 at either scale.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_until 10 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"

mkdir "$work/prog"
cp "$build/wendaly" "$build/lunartosolar.txt" "$work/prog/"
year=$(date +%Y)
cat >"$work/prog/wendal.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="결혼기념일" year="2015" month="$(date -d '+12 days' +%-m)" day="$(date -d '+12 days' +%-d)" type="가족" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
        <item title="어머니 생신" year="0" month="3" day="15" type="가족" LUNAR="1" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
        <item title="민수 생일" year="1994" month="$(date -d '+2 days' +%-m)" day="$(date -d '+2 days' +%-d)" type="친구" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
        <item title="여권 갱신" year="$(date -d '+45 days' +%Y)" month="$(date -d '+45 days' +%-m)" day="$(date -d '+45 days' +%-d)" type="할 일" LUNAR="0" repeat="0" alarm="0" alarmdate="0" alarmtime="0"/>
        <item title="첫 출근" year="$((year - 3))" month="3" day="2" type="기록" LUNAR="0" repeat="0" alarm="0" alarmdate="0" alarmtime="0"/>
    </anniversary>
</WENDALY>
XML

# One picture of the panel at a scale; the program ends before the next.
shoot() {
    local scale=$1 out=$2 pid window X Y WIDTH HEIGHT SCREEN WINDOW
    rm -f "$work/prog/wendal.ini"
    # The pictures show the Korean panel whatever the language here.
    (cd "$work/prog" && LANGUAGE= LC_ALL= LC_MESSAGES= LANG=C.UTF-8 QT_SCALE_FACTOR=$scale exec ./wendaly) 2>/dev/null &
    pid=$!
    pids+=("$pid")
    window=
    found() { window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1) && [ -n "$window" ]; }
    wait_until 15 found
    xdotool mousemove 1 1
    sleep 1 # let the first paint settle; nothing to poll for on a still picture
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
    echo "$out: ${WIDTH}x${HEIGHT}"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot 1 docs/screenshot.png
shoot 2 docs/screenshot-200.png

# The editor and the settings page in Korean and English at the design's text size and at
# twice it, in high contrast, and the panel in high contrast: drawn by the widget tests, which
# also check that no text is cut.
export WENDALY_SHOTS_DIR=docs
QT_QPA_PLATFORM=offscreen "$build/tests/tst_editorform" screenshots >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/tst_ddaywnd" screenshots >/dev/null
ls docs/editor-*.png docs/settings-*.png docs/panel-contrast.png
