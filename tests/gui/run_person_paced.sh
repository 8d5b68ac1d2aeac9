#!/usr/bin/env bash
# The person-paced test of the desktop program:
#   run_person_paced.sh BOOKMOVE MAKE_GUI_SHOP
# Builds a small shop and its targets in a fresh folder, then drives the program in its own X
# server and D-Bus session (person_paced.py). Everything it starts ends with it.
set -uo pipefail
program=$(realpath "$1")
make_shop=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)

missing=()
for tool in Xvfb openbox xdotool xprop dbus-run-session; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2> /dev/null || missing+=("python3-pyatspi")
if [ ${#missing[@]} -ne 0 ]; then
  echo "missing: ${missing[*]} (scripts/install-deps.sh installs them)"
  echo "0 passed, 1 failed"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bookmove-gui.XXXXXX")
keep=0
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

if ! "$make_shop" "$work" > "$work/make_gui_shop.log" 2>&1; then
  cat "$work/make_gui_shop.log"
  echo "0 passed, 1 failed"
  exit 1
fi

# The session's own services (the accessibility bus) write to a file, so that nothing they leave
# behind holds the test's output open.
dbus-run-session -- /usr/bin/python3 "$here/person_paced.py" --program "$program" --data "$work" \
  > "$work/run.log" 2> "$work/session.log"
rc=$?
cat "$work/run.log"
if [ $rc -ne 0 ]; then
  echo "--- session messages:"
  tail -n 40 "$work/session.log"
  keep=1
  echo "(the run's files are kept in $work)"
fi
exit $rc
