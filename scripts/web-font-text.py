#!/usr/bin/env python3
"""Prints every character the game's texts can show: the non-ASCII characters of the sources and the
configuration, with all of printable ASCII (numbers, names and messages made at run time). The web
edition's font is cut down to these (pyftsubset --text-file)."""
import os
import sys

out_path, roots = sys.argv[1], sys.argv[2:]
chars = set(chr(c) for c in range(0x20, 0x7F))
# Punctuation and digits a message may be built from, full-width forms among them.
chars.update("，。！？：；、“”‘’（）《》【】…—·￥０１２３４５６７８９％＋－")
for root in roots:
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith((".cpp", ".h", ".json", ".txt", ".html")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as f:
                chars.update(c for c in f.read() if ord(c) > 0x7F and c.isprintable())
text = "".join(sorted(chars))
if not os.path.exists(out_path) or open(out_path, encoding="utf-8").read() != text:
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)
print(f"web font: {len(text)} characters", file=sys.stderr)
