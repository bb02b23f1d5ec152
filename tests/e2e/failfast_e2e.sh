#!/usr/bin/env bash
# A test whose servers end under it fails at once, saying which and showing its log, instead
# of waiting out its bounds: the X server ended, and a compositor (any watched server) that
# ended by itself. Each case runs in a script of its own that waits a minute for what cannot
# come; this script gives it far less.
# Usage: failfast_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool timeout
lib=$(cd "$(dirname "$0")" && pwd)/lib.sh
outer=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-failfast.XXXXXX")
trap 'rm -rf "$outer"' EXIT

# Usage: expect_fast_failure <case> <what the failure must name> <the script's steps>
expect_fast_failure() {
    local status=0
    printf 'set -euo pipefail\nsource %q\ne2e_begin %q %q\n%s\n' "$lib" "$1" "$2" "$5" \
        >"$outer/$3.sh"
    timeout 20 bash "$outer/$3.sh" >"$outer/$3.out" 2>&1 || status=$?
    [ "$status" -ne 124 ] || { echo "FAIL ($3): still waiting after 20 s"; cat "$outer/$3.out"; exit 1; }
    [ "$status" -ne 0 ] || { echo "FAIL ($3): the wait succeeded"; cat "$outer/$3.out"; exit 1; }
    grep -qF "$4" "$outer/$3.out" ||
        { echo "FAIL ($3): the failure does not say \"$4\":"; cat "$outer/$3.out"; exit 1; }
}

expect_fast_failure "$1" "$2" x-server "the X server on" '
kill "$x_server"
wait_until 60 false || fail "waited a minute"'

expect_fast_failure "$1" "$2" compositor "compositor ended while the test waited" '
{ echo "compositor: out of shared memory"; sleep 1; } >"$work/compositor.log" 2>&1 &
watch_process $! compositor "$work/compositor.log"
wait_until 60 false || fail "waited a minute"'
grep -qF "out of shared memory" "$outer/compositor.out" ||
    { echo "FAIL: the compositor's log was not shown"; cat "$outer/compositor.out"; exit 1; }
echo "PASS"
