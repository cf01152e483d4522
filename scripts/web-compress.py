#!/usr/bin/env python3
"""Writes NAME.gz and NAME.br beside each of the web edition's files (the server sends the copy a browser
accepts), redoing only those older than their file, and prints the sizes."""
import gzip
import os
import sys

import brotli

site = sys.argv[1]
total = {"plain": 0, "gzip": 0, "br": 0}
for name in sorted(os.listdir(site)):
    path = os.path.join(site, name)
    if name.endswith((".gz", ".br")) or not os.path.isfile(path):
        continue
    data = None
    for suffix, pack in ((".gz", lambda d: gzip.compress(d, 9, mtime=0)),
                         (".br", lambda d: brotli.compress(d, quality=11))):
        packed = path + suffix
        if not os.path.exists(packed) or os.path.getmtime(packed) < os.path.getmtime(path):
            if data is None:
                with open(path, "rb") as f:
                    data = f.read()
            with open(packed + ".tmp", "wb") as f:
                f.write(pack(data))
            os.replace(packed + ".tmp", packed)
    sizes = (os.path.getsize(path), os.path.getsize(path + ".gz"), os.path.getsize(path + ".br"))
    for key, size in zip(("plain", "gzip", "br"), sizes):
        total[key] += size
    print(f"web: {name}: {sizes[0]} bytes, gzip {sizes[1]}, brotli {sizes[2]}")
print(f"web: in all {total['plain']} bytes, gzip {total['gzip']}, brotli {total['br']}")
