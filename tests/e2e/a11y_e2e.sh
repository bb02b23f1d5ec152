#!/usr/bin/env bash
# A screen reader's view of the panel, through AT-SPI as Orca has it: on an accessibility bus
# of the test's own (a private session bus and at-spi-bus-launcher), the panel's list is named
# and has one item per record named with its title, category, count and day; the item Down or
# End selects is selected; a record added in the editor or deleted with Delete is told as a
# child added or removed; the caption buttons have names. Both languages: Korean, then the
# English of Language=en.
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

# Three records ahead of today, in the order the list shows them.
day() { date -d "+$1 days" "+$2"; }
{
    plan_head
    for n in 2 12 22; do
        printf '        <item title="기념 %s" year="%s" month="%s" day="%s" type="생일" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n' \
            "$n" "$(day "$n" %Y)" "$(day "$n" %-m)" "$(day "$n" %-d)"
    done
    plan_tail
} >"$prog/wendal.xml"

# What the reader finds: the list's name, its items ("name|selected" a line), then the shown
# buttons' roles and names.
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
print("list|%s" % lists[0].name)
for item in lists[0]:
    selected = item.getState().contains(pyatspi.STATE_SELECTED)
    print("item|%s|%s" % (item.name, "selected" if selected else ""))
# The caption: the panel's own parts, in their order (the pin is a check box that is checked
# while the panel stays on top).
caption = [b for b in find(apps[0], pyatspi.ROLE_PUSH_BUTTON) if b.name in ("닫기", "Close")]
for part in caption[0].parent if caption else []:
    state = part.getState()
    if part.getRole() == pyatspi.ROLE_PUSH_BUTTON and state.contains(pyatspi.STATE_SHOWING):
        print("button|%s" % part.name)
    elif part.getRole() == pyatspi.ROLE_CHECK_BOX:
        print("toggle|%s|%s" % (part.name, "checked" if state.contains(pyatspi.STATE_CHECKED) else ""))
for dialog in find(apps[0], pyatspi.ROLE_DIALOG):
    if dialog.getState().contains(pyatspi.STATE_SHOWING):
        print("dialog|%s" % dialog.name)
        for role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER):
            for field in find(dialog, role):
                if field.getState().contains(pyatspi.STATE_SHOWING):
                    print("field|%s" % field.name)
PY
# What the reader hears from the list while it runs: children added and removed, by name.
cat >"$work/listen.py" <<'PY'
import sys
import pyatspi
from gi.repository import GLib

out = open(sys.argv[2], "w", buffering=1)

def heard(event):
    try:
        if event.source.getRole() != pyatspi.ROLE_LIST:
            return
    except Exception:
        return
    try:
        child = event.any_data.name  # a removed child may be gone by now
    except Exception as gone:
        child = "?"
    out.write("%s|%s\n" % (event.type, child))

pyatspi.Registry.registerEventListener(heard, "object:children-changed", "object:state-changed:selected")
GLib.timeout_add(int(float(sys.argv[1]) * 1000), pyatspi.Registry.stop)
GLib.idle_add(lambda: out.write("listening\n") and False)
pyatspi.Registry.start()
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
heard() { grep -qxF "$1" "$work/heard.txt"; }
row_selected() { read_panel; grep -qxF "item|$1|selected" "$work/read.txt"; }

row() { printf '%s, 생일, %s 일, %s' "기념 $1" "$1" "$(day "$1" '%Y년 %-m월 %-d일')"; }
start_program
pid=$started
find_panel "$pid"
read_panel
expect_read "list|기념일 목록" "item|$(row 2)|" "item|$(row 12)|" "item|$(row 22)|" \
    "button|새 기념일" "button|설정" "button|분류 필터" "toggle|항상 위|checked" "button|닫기"
# Down twice selects the second row, End the last, and the reader is told.
xdotool mousemove --sync 0 0
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" Down Down
wait_until 10 row_selected "$(row 12)" || fail "Down did not select the second row: $(cat "$work/read.txt")"
xdotool key --window "$window" End
wait_until 10 row_selected "$(row 22)" || fail "End did not select the last row: $(cat "$work/read.txt")"

# The editor is a dialog named for what it does, its fields named by their labels.
editor_read() { read_panel; grep -qxF "dialog|$1" "$work/read.txt"; }
no_dialog() { read_panel; ! grep -q "^dialog|" "$work/read.txt"; }
xdotool key --window "$window" Return
wait_until 10 editor_read "기념일 편집" || fail "no 기념일 편집 dialog: $(cat "$work/read.txt")"
for field in 연도 월 일; do
    grep -qxF "field|$field" "$work/read.txt" || fail "no field $field: $(cat "$work/read.txt")"
done
xdotool key Escape
wait_until 10 no_dialog || fail "the editor did not close: $(cat "$work/read.txt")"
row_selected "$(row 22)" || fail "the selection was lost with the editor: $(cat "$work/read.txt")"

# The pin is a toggle: Ctrl+T unpins the panel, and the reader sees it unchecked.
xdotool key --window "$window" ctrl+t
unpinned() { read_panel; grep -qxF "toggle|항상 위|" "$work/read.txt"; }
wait_until 10 unpinned || fail "the pin was not seen unchecked: $(cat "$work/read.txt")"
xdotool key --window "$window" ctrl+t
# The settings page is a dialog named as such.
xdotool key --window "$window" ctrl+comma
settings_read() { read_panel; grep -qxF "dialog|설정" "$work/read.txt"; }
wait_until 10 settings_read || fail "no 설정 dialog: $(cat "$work/read.txt")"
grep -qxF "field|불투명도" "$work/read.txt" || fail "the slider is not named: $(cat "$work/read.txt")"
xdotool key --window "$window" Escape
wait_until 10 no_dialog || fail "the settings page did not close: $(cat "$work/read.txt")"

# A record added in the editor, then the selected one deleted: each heard as that row.
"$python" "$work/listen.py" "$((60 * SLOWDOWN))" "$work/heard.txt" 2>>"$work/read.log" &
wait_until 10 heard listening || fail "the listener did not start: $(cat "$work/read.log")"
type_record "새 기념" 생일
wait_until 10 eval 'grep -q "^object:children-changed:add|새 기념, 생일, " "$work/heard.txt"' ||
    fail "the record added was not heard: $(cat "$work/heard.txt")"
xdotool mousemove --sync 0 0
xdotool key --window "$window" Delete
wait_until 10 has_other_window "$pid" || fail "Delete did not ask"
box=$(other_windows "$pid" | head -n1)
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return # 예
# (The reader asks for a removed child's name after the fact: it may be gone by then.)
wait_until 10 eval 'grep -q "^object:children-changed:remove|" "$work/heard.txt"' ||
    fail "the record deleted was not heard: $(cat "$work/heard.txt"; read_panel; cat "$work/read.txt"; other_windows "$pid")"
read_panel
grep -q "^item|$(row 22)|" "$work/read.txt" && fail "the deleted row is still read: $(cat "$work/read.txt")"
[ "$(grep -c '^item|' "$work/read.txt")" = 3 ] || fail "not three rows after add and delete: $(cat "$work/read.txt")"
# The row that took the deleted one's place is selected.
grep -q '^item|새 기념, 생일, .*|selected$' "$work/read.txt" ||
    fail "the next row is not selected after Delete: $(cat "$work/read.txt")"
close_program "$pid"

# In English.
printf 'Language=en\n' >>"$prog/wendal.ini" # the [wendal] section is its only one
start_program
pid=$started
find_panel "$pid"
read_panel
en_row() { printf '%s, 생일, %s days, %s' "기념 $1" "$1" "$(LC_ALL=C day "$1" '%B %-d, %Y')"; }
grep -qxF "list|Anniversaries" "$work/read.txt" || fail "the list is not named in English: $(cat "$work/read.txt")"
grep -qxF "item|$(en_row 2)|" "$work/read.txt" || fail "no English row: $(cat "$work/read.txt")"
[ "$(grep -E '^(button|toggle)\|' "$work/read.txt")" = "$(printf '%s\n' "button|New anniversary" \
    "button|Settings" "button|Category filter" "toggle|Always on top|checked" "button|Close")" ] ||
    fail "English caption: $(cat "$work/read.txt")"
xdotool mousemove --sync 0 0
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# The settings page is a dialog named as such.
xdotool key --window "$window" ctrl+comma
settings_read() { read_panel; grep -qxF "dialog|Settings" "$work/read.txt"; }
wait_until 10 settings_read || fail "no Settings dialog: $(cat "$work/read.txt")"
grep -qxF "field|Opacity" "$work/read.txt" || fail "the slider is not named: $(cat "$work/read.txt")"
xdotool key --window "$window" Escape
xdotool key --window "$window" ctrl+n
wait_until 10 editor_read "New anniversary" || fail "no New anniversary dialog: $(cat "$work/read.txt")"
for field in Year Month Day; do
    grep -qxF "field|$field" "$work/read.txt" || fail "no field $field: $(cat "$work/read.txt")"
done
xdotool key Escape
close_program "$pid"
echo "PASS"
