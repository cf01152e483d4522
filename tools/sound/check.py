#!/usr/bin/env python3
"""Prints a table of the generated sounds with the numbers that catch faults by eye: length,
peak, RMS, DC offset, the level of the first and last milliseconds (a click shows there as a
loud edge), for loops the jump from the last sample to the first, and the integrated loudness
(LUFS) of anything longer than half a second. Optionally writes spectrogram PNGs.

    python3 tools/sound/check.py [--dir assets/sound] [--png /tmp/spectra]
"""

import argparse
import array
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dsp import SR  # noqa: E402
from loudness import integrated_lufs  # noqa: E402


def decode(path):
    info = subprocess.run(["soxi", "-c", path], check=True, capture_output=True, text=True)
    channels = int(info.stdout.strip())
    raw = subprocess.run(["sox", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"],
                         check=True, capture_output=True).stdout
    data = array.array("f")
    data.frombytes(raw)
    return [data[c::channels].tolist() for c in range(channels)]


def db(v):
    return 20.0 * math.log10(v) if v > 0 else -math.inf


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", default=os.path.normpath(os.path.join(here, "..", "..", "assets", "sound")))
    parser.add_argument("--png", help="folder for spectrogram images")
    args = parser.parse_args()
    names = sorted(f for f in os.listdir(args.dir) if f.endswith(".ogg"))
    print("%-24s %2s %7s %7s %7s %7s %8s %8s %8s %8s %7s" % (
        "file", "ch", "sec", "KB", "peakdB", "rmsdB", "dc", "head dB", "tail dB", "seam dB", "LUFS"))
    for name in names:
        path = os.path.join(args.dir, name)
        chans = decode(path)
        n = len(chans[0])
        pk = max(max(abs(v) for v in ch) for ch in chans)
        rms = math.sqrt(sum(sum(v * v for v in ch) for ch in chans) / (n * len(chans)))
        dc = max(abs(sum(ch) / n) for ch in chans)
        edge = int(0.001 * SR)
        head = max(max(abs(v) for v in ch[:edge]) for ch in chans)
        tail = max(max(abs(v) for v in ch[-edge:]) for ch in chans)
        # Seam: the step from the last sample to the first, against the typical step inside.
        loop = n > SR * 10
        seam = "%8.1f" % db(max(abs(ch[0] - ch[-1]) for ch in chans)) if loop else "%8s" % "-"
        lufs = "%7.1f" % integrated_lufs(chans) if n > SR * 0.5 else "%7s" % "-"
        print("%-24s %2d %7.3f %7.1f %7.1f %7.1f %8.5f %8.1f %8.1f %s %s" % (
            name, len(chans), n / SR, os.path.getsize(path) / 1024.0, db(pk), db(rms), dc,
            db(head), db(tail), seam, lufs))
        if args.png:
            os.makedirs(args.png, exist_ok=True)
            subprocess.run(["sox", "-V1", path, "-n", "spectrogram", "-x", "800", "-y", "257", "-t", name,
                            "-o", os.path.join(args.png, name[:-4] + ".png")], check=True)


if __name__ == "__main__":
    main()
