#!/usr/bin/env bash
# Every translatable text in the given sources has an English translation:
# lupdate merges the sources into a copy of the catalogue and must find nothing new.
set -euo pipefail
lupdate=$1; ts=$2; shift 2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp "$ts" "$tmp/check.ts"
"$lupdate" -silent -locations none -no-obsolete "$@" -ts "$tmp/check.ts" >/dev/null
if grep -B2 'type="unfinished"' "$tmp/check.ts"; then
  echo "texts above have no English translation in $(basename "$ts")" >&2
  exit 1
fi
