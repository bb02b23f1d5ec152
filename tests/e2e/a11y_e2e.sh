#!/usr/bin/env bash
# A screen reader's view of the panel, through AT-SPI as Orca has it: on an accessibility bus
# of the test's own (a private session bus and at-spi-bus-launcher), the panel's list has one
# item per record named with its title, count and day, the item Down selects is selected, and
# the caption buttons are push buttons with names. Both languages: Korean, then the English
# of Language=en.
# Usage: a11y_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

launcher=/usr/libexec/at-spi-bus-launcher
require_tools Xvfb xdotool dbus-run-session
[ -x "$launcher" ] || { echo "SKIP: at-spi2-core is not installed ($launcher)"; exit "$SKIP"; }
# Debian's pyatspi is for its own Python, not for one found first on PATH.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIP: python3-pyatspi is not installed"; exit "$SKIP"; }
if [ -z "${WENDALY_E2E_OWN_BUS:-}" ]; then
    export WENDALY_E2E_OWN_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

e2e_begin "$1" "$2"
"$launcher" --launch-immediately >>"$work/at-spi.log" 2>&1 &
bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1
}
wait_until 15 bus_up || fail "the accessibility bus did not come up"
# Qt asks the bus whether a screen reader runs; here one always does.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Two records ahead of today, in the order the list shows them.
day() { date -d "+$1 days" "+$2"; }
{
    plan_head
    for n in 2 12; do
        printf '        <item title="기념 %s" year="%s" month="%s" day="%s" type="생일" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n' \
            "$n" "$(day "$n" %Y)" "$(day "$n" %-m)" "$(day "$n" %-d)"
    done
    plan_tail
} >"$prog/wendal.xml"

# What the reader finds: the list's items ("name|selected" a line), then the buttons' names.
cat >"$work/read.py" <<'PY'
import sys, time
import pyatspi

def find(root, role):
    return pyatspi.findAllDescendants(root, lambda a: a is not None and a.getRole() == role)

deadline = time.monotonic() + float(sys.argv[1])
while True:
    apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name.lower() == "wendaly"]
    lists = [l for app in apps for l in find(app, pyatspi.ROLE_LIST)]
    if lists or time.monotonic() > deadline:
        break
    time.sleep(0.2)
if not lists:
    sys.exit("no list of the program on the accessibility bus: %s"
             % [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None])
for item in lists[0]:
    selected = item.getState().contains(pyatspi.STATE_SELECTED)
    print("item|%s|%s" % (item.name, "selected" if selected else ""))
for button in find(apps[0], pyatspi.ROLE_PUSH_BUTTON):
    if button.getState().contains(pyatspi.STATE_SHOWING):
        print("button|%s" % button.name)
PY
read_panel() {
    "$python" "$work/read.py" "$((20 * SLOWDOWN))" >"$work/read.txt" 2>>"$work/read.log" ||
        fail "the reader found nothing: $(cat "$work/read.log")"
}
expect_read() {
    local want
    want=$(printf '%s\n' "$@")
    [ "$(cat "$work/read.txt")" = "$want" ] ||
        fail "the reader found:
$(cat "$work/read.txt")
not:
$want"
}

start_program
pid=$started
find_panel "$pid"
read_panel
expect_read "item|기념 2, 생일, 2 일, $(day 2 '%Y년 %-m월 %-d일')|" \
    "item|기념 12, 생일, 12 일, $(day 12 '%Y년 %-m월 %-d일')|" \
    "button|새 기념일" "button|설정" "button|분류 필터" "button|항상 위 (켜짐)" "button|닫기"
# Down twice selects the second row, and the reader is told.
xdotool mousemove --sync 0 0
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" Down Down
selected_second() { read_panel; sed -n 2p "$work/read.txt" | grep -q '|selected$'; }
wait_until 10 selected_second || fail "Down did not select the second row: $(cat "$work/read.txt")"
close_program "$pid"

# In English.
printf 'Language=en\n' >>"$prog/wendal.ini" # the [wendal] section is its only one
start_program
pid=$started
find_panel "$pid"
read_panel
expect_read "item|기념 2, 생일, 2 days, $(LC_ALL=C day 2 '%B %-d, %Y')|" \
    "item|기념 12, 생일, 12 days, $(LC_ALL=C day 12 '%B %-d, %Y')|" \
    "button|New anniversary" "button|Settings" "button|Category filter" \
    "button|Always on top (on)" "button|Close"
close_program "$pid"
echo "PASS"
