#!/usr/bin/env python3
"""Synthesises every sound of the game and writes them as OGG Vorbis files.

    python3 tools/sound/generate.py                 # all sounds into assets/sound/
    python3 tools/sound/generate.py --only combo3 BGM
    python3 tools/sound/generate.py --out /tmp/snd

Needs python3 (standard library only) and sox with its OGG Vorbis format (Debian: sox,
libsox-fmt-all). Output is deterministic: every sound has its own fixed random seed and sox
runs in repeatable mode.

Effects: 44.1 kHz mono, peak normalised to -1 dBFS. Music: 44.1 kHz stereo, integrated
loudness -14 LUFS with peaks held under -1 dBFS, tagged LOOPSTART/LOOPLENGTH for a
sample-exact loop.
"""

import argparse
import array
import math
import os
import random
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True  # keep the source folder free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dsp import SR, normalise, peak  # noqa: E402
from effects import EFFECTS  # noqa: E402
from loudness import integrated_lufs, limit  # noqa: E402
from music import SONGS  # noqa: E402

MUSIC_LUFS = -14.0
PEAK_DB = -1.0
VORBIS_QUALITY = "4"


def seed_of(key):
    return zlib.crc32(key.encode("utf-8"))


def raw_args(channels):
    return ["-t", "raw", "-r", str(SR), "-e", "floating-point", "-b", "32", "-c", str(channels)]


def write_raw(path, channels):
    n = len(channels[0])
    data = array.array("f", bytes(4 * n * len(channels)))
    for c, ch in enumerate(channels):
        data[c::len(channels)] = array.array("f", ch)
    with open(path, "wb") as f:
        data.tofile(f)


def read_raw(path, count):
    data = array.array("f")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    return [data[c::count].tolist() for c in range(count)]


def sox(args):
    subprocess.run(["sox", "-R", "-V1"] + args, check=True)


def make_effect(key, out_dir, tmp):
    x, opts = EFFECTS[key](random.Random(seed_of(key)))
    x = normalise(x, 0.5)
    src = os.path.join(tmp, key + ".f32")
    write_raw(src, [x])
    dur = len(x) / SR
    chain = ["highpass", "25"]
    if "lowpass" in opts:
        chain += ["lowpass", str(opts["lowpass"])]
    if "reverb" in opts:
        chain += ["reverb"] + opts["reverb"].split()
    chain += ["fade", "h", "0.001", "%.6f" % dur, "0.012"]
    dst = os.path.join(out_dir, key + ".ogg")
    target = PEAK_DB
    for _ in range(3):
        sox(raw_args(1) + [src, "-C", VORBIS_QUALITY, dst] + chain + ["gain", "-n", "%.2f" % target])
        # Lossy coding can push a sharp transient past the level it was given; aim lower by the
        # overshoot until the decoded file peaks where intended.
        over = decoded_peak_db(dst) - PEAK_DB
        if over <= 0.25:
            break
        target -= over
    return dst


def decoded_peak_db(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"],
                         check=True, capture_output=True).stdout
    data = array.array("f")
    data.frombytes(raw)
    p = max(abs(v) for v in data)
    return 20.0 * math.log10(p) if p > 0 else -math.inf


def start_near_silence(mix, period):
    """Turn the loop so the file starts at the quietest sample of the last 30 ms before the
    first downbeat: the first play then begins without a step from silence, and the loop
    stays the same sequence of samples."""
    window = int(0.03 * SR)
    best = min(range(period - window, period), key=lambda i: abs(mix[0][i]) + abs(mix[1][i]))
    return [ch[best:] + ch[:best] for ch in mix]


def make_music(key, out_dir, tmp):
    song, chains = SONGS[key](random.Random(seed_of(key)))
    period = song.length
    # Each stem runs through its effects over two periods; the second period is kept, so its
    # start already holds the echoes and reverb of the loop's end.
    mix = [[0.0] * period, [0.0] * period]
    for name, (left, right) in sorted(song.stems.items()):
        effects, level_db = chains[name]
        g = 0.5 / (max(peak(left), peak(right)) or 1.0)
        src = os.path.join(tmp, "%s_%s.f32" % (key, name))
        dst = os.path.join(tmp, "%s_%s_fx.f32" % (key, name))
        write_raw(src, [[v * g for v in left + left], [v * g for v in right + right]])
        sox(raw_args(2) + [src] + raw_args(2) + [dst] + effects.split()
            + ["trim", "%ds" % period, "%ds" % period])
        stem = read_raw(dst, 2)
        loud = integrated_lufs(stem)
        gain = 10.0 ** ((MUSIC_LUFS + level_db - loud) / 20.0)
        for c in range(2):
            mix[c] = [m + s * gain for m, s in zip(mix[c], stem[c])]
        print("  %-10s stem %-7s %6.1f LUFS before levelling" % (key, name, loud))
    loud = integrated_lufs(mix)
    gain = 10.0 ** ((MUSIC_LUFS - loud) / 20.0)
    mix = [[v * gain for v in ch] for ch in mix]
    ceiling = 10.0 ** ((PEAK_DB - 0.3) / 20.0)
    if max(peak(ch) for ch in mix) > ceiling:
        # Limit over two periods and keep the second, so the gain is continuous at the seam.
        limited = limit([ch + ch for ch in mix], ceiling)
        mix = [ch[period:] for ch in limited]
    mix = start_near_silence(mix, period)
    src = os.path.join(tmp, key + "_mix.f32")
    write_raw(src, mix)
    dst = os.path.join(out_dir, key + ".ogg")
    sox(raw_args(2) + [src, "--comment", "LOOPSTART=0", "--add-comment", "LOOPLENGTH=%d" % period,
                       "-C", VORBIS_QUALITY, dst])
    print("  %-10s loop %d samples (%.2f s), %.1f LUFS after levelling"
          % (key, period, period / SR, integrated_lufs(mix)))
    return dst


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "assets", "sound"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out, help="output folder (default assets/sound)")
    parser.add_argument("--only", nargs="*", help="keys to make (default: all)")
    args = parser.parse_args()
    keys = list(EFFECTS) + list(SONGS)
    if args.only:
        unknown = [k for k in args.only if k not in keys]
        if unknown:
            parser.error("unknown keys: " + ", ".join(unknown))
        keys = args.only
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="honeycomb-sound-") as tmp:
        for key in keys:
            path = make_music(key, args.out, tmp) if key in SONGS else make_effect(key, args.out, tmp)
            print("%-22s %7d bytes" % (os.path.basename(path), os.path.getsize(path)))


if __name__ == "__main__":
    main()
