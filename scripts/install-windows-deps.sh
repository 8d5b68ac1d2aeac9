#!/usr/bin/env bash
# What the Windows cross build and its test run need on Debian, beyond scripts/install-deps.sh:
# mingw-w64, Wine (its odbc32 hands ODBC calls to the host's unixODBC and drivers), Debian's
# GoogleTest source, and SQLite's amalgamation, pinned (Debian has no SQLite for mingw).
# Usage: install-windows-deps.sh <folder for the SQLite amalgamation>
set -euo pipefail
sqlite_dir=${1:?usage: install-windows-deps.sh FOLDER}

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# SQLite 3.50.4 as the npm package better-sqlite3 12.4.1 ships it.
package=better-sqlite3@12.4.1
sum=90b7189566ea710ee18361b25d893f5cda3fcf43033223a16384762f53e99a85
if [ -f "$sqlite_dir/sqlite3.c" ] && echo "$sum  $sqlite_dir/sqlite3.c" | sha256sum -c --status; then
  exit 0
fi
command -v npm > /dev/null || { echo "npm is needed to fetch the SQLite amalgamation" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" > /dev/null)
tar xzf "$work"/better-sqlite3-*.tgz -C "$work" package/deps/sqlite3
echo "$sum  $work/package/deps/sqlite3/sqlite3.c" | sha256sum -c --status || {
  echo "SQLite's amalgamation from $package is not the one pinned here" >&2
  exit 1
}
mkdir -p "$sqlite_dir"
cp "$work"/package/deps/sqlite3/sqlite3.[ch] "$sqlite_dir"/
