#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running bookmove need.
# Nothing is started: the Firebird engine runs embedded inside our own processes.
set -euo pipefail

packages=(
  cmake g++ make pkg-config libgtest-dev
  # Code page 936 as Windows maps it (ICU's "windows-936").
  libicu-dev
  # The standard edition: Firebird 3 client library with the embedded engine.
  firebird3.0-server-core firebird-dev libfbclient2 firebird3.0-utils
  # The big-customer edition: ODBC (FreeTDS for SQL Server; SQLite's driver for our tests),
  # and SQLite for the SQL Server stand-in.
  unixodbc unixodbc-dev tdsodbc libsqliteodbc libsqlite3-dev
  # FreeTDS's command-line clients (tsql, bsqldb): the over-the-wire tests of our TDS server.
  freetds-bin
)
# Node's tedious client judges our TDS server too; tedious itself comes from npm when the tests
# run. A machine whose node comes from elsewhere (with npm inside it) keeps it.
command -v node > /dev/null 2>&1 || packages+=(nodejs)
command -v npm > /dev/null 2>&1 || packages+=(npm)
if [ "${BOOKMOVE_WITH_QT:-ON}" = "ON" ]; then
  # The desktop program (its tests run offscreen) and a CJK font for the Chinese captions.
  # Qt's own Chinese translations (file dialog, message-box buttons).
  packages+=(qt6-base-dev fonts-wqy-microhei qt6-translations-l10n)
  # The person-paced test: a virtual X server with a window manager, mouse and keys sent through
  # the X server, the widgets found through the accessibility bus of its own D-Bus session.
  packages+=(xvfb openbox xdotool x11-utils dbus python3 python3-pyatspi at-spi2-core)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
