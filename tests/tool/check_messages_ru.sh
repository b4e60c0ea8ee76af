#!/usr/bin/env bash
# Every message pexo-tool writes in English (the PexoTool, SettingValues and
# UploadRefusal contexts) has its Russian in the catalogue: lupdate merges the sources into a
# copy of it and must leave nothing unfinished.
set -euo pipefail
lupdate=$1; ts=$2; shift 2
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cp "$ts" "$tmp/check.ts"
"$lupdate" -silent -locations none -no-obsolete "$@" -ts "$tmp/check.ts" >/dev/null
python3 - "$tmp/check.ts" <<'PY'
import sys
import xml.etree.ElementTree as ET
missing = []
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    where = context.findtext("name")
    if where not in ("PexoTool", "SettingValues", "UploadRefusal"):
        continue
    for message in context.iter("message"):
        translation = message.find("translation")
        if translation is None or translation.get("type") is not None or not translation.text:
            missing.append("%s: %s" % (where, message.findtext("source")))
for line in missing:
    print(line)
if missing:
    print("texts above have no Russian in pexo-tool_ru.ts", file=sys.stderr)
sys.exit(1 if missing else 0)
PY
