#!/usr/bin/env bash
# Installs Node's tedious client (the version package.json names) into FOLDER/node_modules with
# npm, once: a folder that already holds it is left as it is.
#
#   install.sh PACKAGE_JSON_FOLDER FOLDER
#
# When npm cannot reach its registry, FOLDER/unreachable says why and the script ends well: the
# client table then reports itself skipped with that reason. Any other failure (no node or npm,
# an install that fails while the registry answers) fails here.
set -u
source=$1 folder=$2
mkdir -p "$folder"
rm -f "$folder/unreachable"
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
  echo "node and npm are not installed (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
want=$(node -e "console.log(require('$source/package.json').dependencies.tedious)")
have=$(node -e "try { console.log(require('$folder/node_modules/tedious/package.json').version) } catch (e) {}" 2>/dev/null)
if [ "$have" = "$want" ]; then
  echo "tedious $have is installed in $folder"
  exit 0
fi
cp "$source/package.json" "$folder/package.json"
log="$folder/npm.log"
if timeout 600 npm install --prefix "$folder" --no-audit --no-fund --no-save > "$log" 2>&1; then
  echo "tedious $want installed in $folder"
  exit 0
fi
if ! timeout 60 npm ping > "$folder/ping.log" 2>&1; then
  {
    echo "npm cannot reach its registry ($(npm config get registry 2>/dev/null)):"
    grep -m 3 -iE "reason|code E|network" "$folder/ping.log" || tail -3 "$folder/ping.log"
  } > "$folder/unreachable"
  cat "$folder/unreachable"
  exit 0
fi
echo "npm install of tedious $want failed although the registry answers:" >&2
tail -30 "$log" >&2
exit 1
