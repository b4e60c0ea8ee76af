#!/usr/bin/env bash
# Every translatable text in the given sources has an English translation, but
# for the texts listed in texts_kept_in_russian.txt beside this script:
# lupdate merges the sources into a copy of the catalogue and must find nothing
# new outside that list. Several catalogues may be given, separated by commas,
# when the sources' texts are spread over them.
set -euo pipefail
lupdate=$1; ts=$2; shift 2
kept="$(cd "$(dirname "$0")" && pwd)/texts_kept_in_russian.txt"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
IFS=',' read -ra catalogues <<< "$ts"
if [ "${#catalogues[@]}" -gt 1 ]; then
  inputs=(); for c in "${catalogues[@]}"; do inputs+=(-i "$c"); done
  "$(dirname "$lupdate")/lconvert" "${inputs[@]}" -o "$tmp/check.ts"
  ts=${catalogues[0]}
else
  cp "$ts" "$tmp/check.ts"
fi
"$lupdate" -silent -locations none -no-obsolete "$@" -ts "$tmp/check.ts" >/dev/null
python3 - "$tmp/check.ts" "$kept" "$(basename "$ts")" <<'PY'
import sys
import xml.etree.ElementTree as ET

catalogue, kept_file, name = sys.argv[1:4]
kept, reason, bad_list = set(), None, []
with open(kept_file, encoding="utf-8") as f:
    for number, line in enumerate(f, 1):
        line = line.rstrip("\n")
        if line.startswith("#"):
            reason = line
        elif line.strip():
            if reason is None:
                bad_list.append("%s:%d: %s has no reason above it" % (kept_file, number, line))
            kept.add(line)
            reason = None
        else:
            reason = None
missing, translated_kept = [], []
# Contexts written in English and translated to Russian (pexo-tool's own
# messages) have their own check.
english_source = {"PexoTool", "SettingValues"}
for context in ET.parse(catalogue).getroot().iter("context"):
    where = context.findtext("name")
    if where in english_source:
        continue
    for message in context.iter("message"):
        source = message.findtext("source") or ""
        translation = message.find("translation")
        finished = translation is not None and translation.get("type") is None and translation.text
        if not finished and source not in kept:
            missing.append("%s: %s" % (where, source))
        if finished and source in kept:
            translated_kept.append("%s: %s" % (where, source))
for line in bad_list:
    print(line, file=sys.stderr)
for line in missing:
    print(line)
if missing:
    print("texts above have no English translation in %s" % name, file=sys.stderr)
for line in translated_kept:
    print(line)
if translated_kept:
    print("texts above stay Russian by the list, yet %s translates them" % name, file=sys.stderr)
sys.exit(1 if missing or translated_kept or bad_list else 0)
PY
