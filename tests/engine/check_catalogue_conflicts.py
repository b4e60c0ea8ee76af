#!/usr/bin/env python3
"""The English catalogues are compiled into one: a text (context, source and
disambiguation) translated differently in two of them would keep only one of
its translations, unseen. Exits 1 naming every such text."""
import sys
import xml.etree.ElementTree as ET

translations = {}
for path in sys.argv[1:]:
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            t = message.find("translation")
            if t is None or t.get("type") in ("obsolete", "vanished"):
                continue
            key = (name, message.findtext("source"), message.findtext("comment") or "")
            translations.setdefault(key, {}).setdefault(t.text or "", []).append(path.rsplit("/", 1)[-1])
bad = {k: v for k, v in translations.items() if len(v) > 1}
for (context, source, comment), texts in sorted(bad.items()):
    where = "; ".join("%r in %s" % (text, ", ".join(files)) for text, files in texts.items())
    print("%s: %r%s: %s" % (context, source, " (%s)" % comment if comment else "", where))
sys.exit(1 if bad else 0)
