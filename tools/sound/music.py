"""The two music loops, both in F major on the same sixteen-bar progression.

BGM: 90 BPM, swung eighths, warm pads, a mallet/e-piano melody, sparse harp-like plucks,
a round bass and brushed light percussion. BGM_gaming: 105 BPM, straight sixteenth plucks, a
busier bass and a fuller (still soft) kit.

Every voice is written into buses one loop period long and wraps past the end to the start,
so the tail of the last bar rings into the first: the loop has no seam. The encoder then runs
the stems' effects (filters, echo, reverb) over two periods and keeps the second, whose start
already carries the reverb of the end.
"""

import math

from dsp import (SR, add_into, end_fade, env_asr, env_perc, midi_hz, mul, samples, sine, table_osc,
                 wavetable)
from voices import epiano, marimba, noise_hit, pluck, thump

# Bass note and four-note pad voicing per bar (MIDI numbers).
PROGRESSION = [
    (41, (57, 60, 64, 67)),  # Fmaj9
    (45, (55, 60, 64, 69)),  # Am7
    (46, (57, 62, 65, 69)),  # Bbmaj7
    (48, (58, 62, 65, 67)),  # C9sus4
    (38, (53, 57, 60, 64)),  # Dm9
    (45, (55, 60, 64, 69)),  # Am7
    (43, (58, 62, 65, 69)),  # Gm9
    (48, (58, 62, 65, 67)),  # C9sus4
    (46, (57, 62, 65, 69)),  # Bbmaj7
    (45, (55, 60, 64, 69)),  # Am7
    (43, (58, 62, 65, 67)),  # Gm7
    (41, (57, 60, 64, 67)),  # Fmaj9
    (46, (57, 62, 65, 69)),  # Bbmaj7
    (46, (55, 61, 65, 70)),  # Bbm6
    (43, (58, 62, 65, 69)),  # Gm9
    (48, (58, 62, 64, 67)),  # C9
]

# Melody: per bar, (beat, MIDI note, length in beats). Chord tones and F major pentatonic
# colours only, so it sits on every chord.
MELODY = [
    [(0, 72, 1.5), (1.5, 69, 0.5), (2, 67, 1), (3, 69, 1)],
    [(0, 72, 2), (2.5, 76, 0.5), (3, 74, 1)],
    [(0, 74, 1.5), (1.5, 72, 0.5), (2, 69, 2)],
    [(0, 67, 1), (1, 70, 1), (2, 72, 1.5), (3.5, 74, 0.5)],
    [(0, 76, 1.5), (1.5, 74, 0.5), (2, 72, 1), (3, 69, 1)],
    [(0, 72, 2), (2, 67, 1), (3, 69, 1)],
    [(0, 70, 1.5), (1.5, 69, 0.5), (2, 65, 1), (3, 67, 1)],
    [(0, 72, 1), (1, 74, 1), (2, 72, 1), (3, 70, 0.5), (3.5, 67, 0.5)],
    [(0, 69, 2), (2, 74, 1), (3, 77, 1)],
    [(0, 76, 1.5), (1.5, 72, 0.5), (2, 69, 2)],
    [(0, 70, 1), (1, 74, 1), (2, 77, 1.5), (3.5, 74, 0.5)],
    [(0, 76, 2), (2, 72, 1), (3, 69, 1)],
    [(0, 74, 1.5), (1.5, 72, 0.5), (2, 70, 1), (3, 69, 1)],
    [(0, 65, 1.5), (1.5, 67, 0.5), (2, 70, 2)],
    [(0, 69, 1), (1, 70, 1), (2, 74, 1.5), (3.5, 72, 0.5)],
    [(0, 70, 2), (2, 67, 1), (3, 64, 1)],
]

_PAD_TABLE = None


class Song:
    def __init__(self, bpm, swing):
        self.bpm = bpm
        self.swing = swing  # offbeat eighths are late by this many beats
        self.beat = SR * 60.0 / bpm
        self.bars = len(PROGRESSION)
        self.length = int(round(self.beat * 4 * self.bars))
        self.stems = {}
        self._cache = {}

    def at(self, bar, beat):
        """Sample index of a beat position in a bar, with swing on the offbeat eighths."""
        frac = beat - math.floor(beat)
        if abs(frac - 0.5) < 1e-9:
            beat += self.swing
        return int(round((bar * 4 + beat) * self.beat)) % self.length

    def bus(self, name):
        if name not in self.stems:
            self.stems[name] = ([0.0] * self.length, [0.0] * self.length)
        return self.stems[name]

    def put(self, stem, voice, at_sample, gain, pan=0.0):
        """Mix a mono voice into a stereo stem with a constant-power pan (-1 left .. 1 right)."""
        left, right = self.bus(stem)
        a = (pan + 1.0) * math.pi / 4.0
        add_into(left, voice, gain=gain * math.cos(a), wrap=True, at_sample=at_sample)
        add_into(right, voice, gain=gain * math.sin(a), wrap=True, at_sample=at_sample)

    def cached(self, key, make):
        if key not in self._cache:
            self._cache[key] = make()
        return self._cache[key]


def _pad_voice(note, n, release_n, detune):
    global _PAD_TABLE
    if _PAD_TABLE is None:
        _PAD_TABLE = wavetable([1.0, 0.5, 0.3, 0.2, 0.13, 0.09, 0.06, 0.04, 0.025, 0.015])
    f = midi_hz(note) * 2.0 ** (detune / 12.0)
    total = n + release_n
    wave = table_osc(_PAD_TABLE, f, total, phase=0.37 if detune > 0 else 0.0)
    return mul(wave, env_asr(total, 0.7, release_n / SR))


def pads(song, gain):
    """Sustained chords; a note held into the next chord is tied instead of re-struck."""
    bar = int(round(song.beat * 4))
    release = samples(1.3)
    for v in range(4):
        b = 0
        while b < song.bars:
            note = PROGRESSION[b][1][v]
            run = 1
            while b + run < song.bars and PROGRESSION[b + run][1][v] == note:
                run += 1
            n = run * bar
            for detune, pan in ((0.06, -0.55), (-0.06, 0.55)):
                voice = song.cached(("pad", note, n, detune),
                                    lambda: _pad_voice(note, n, release, detune))
                song.put("pads", voice, song.at(b, 0), gain * (0.8 if v == 0 else 1.0), pan)
            b += run


def _bass_voice(note, beats, song):
    n_hold = samples(beats * song.beat / SR)
    n = n_hold + samples(0.08)
    f = midi_hz(note)
    tone = [a + 0.32 * b + 0.07 * c for a, b, c in zip(sine(f, n), sine(2 * f, n), sine(3 * f, n))]
    env = env_perc(n, 0.006, 1.4)
    tail = samples(0.08)
    for j in range(tail):
        env[n - tail + j] *= 0.5 + 0.5 * math.cos(math.pi * j / tail)
    return mul(tone, env)


def bass(song, pattern, gain):
    """pattern: (beat, interval above the bar's root, length in beats) for every bar."""
    for b, (root, _) in enumerate(PROGRESSION):
        for beat, interval, length in pattern:
            note = root + interval
            voice = song.cached(("bass", note, length), lambda: _bass_voice(note, length, song))
            song.put("bass", voice, song.at(b, beat), gain)


def melody(song, gain, voice_of_bar):
    for b, notes in enumerate(MELODY):
        kind = voice_of_bar(b)
        for beat, note, length in notes:
            dur = length * 60.0 / song.bpm + 0.5

            def make():
                f = midi_hz(note)
                d = round(dur, 2)
                m = marimba(f, d, decay=0.45)
                if kind == "mallet":
                    return end_fade(m, 0.15)
                e = epiano(f, d, decay=0.8, bright=0.5)
                return end_fade([0.55 * x + 0.6 * y for x, y in zip(m, e)], 0.15)

            voice = song.cached(("melody", kind, note, round(dur, 2)), make)
            song.put("keys", voice, song.at(b, beat), gain, 0.15)


def arps(song, step_beats, order, accents, gain, pan, decay):
    """Plucked chord tones, an octave above the pad, on a grid of `step_beats`; `order` picks
    the pad voice for each grid step (None rests) and `accents` scales each step."""
    steps = int(round(4 / step_beats))
    for b, (_, voicing) in enumerate(PROGRESSION):
        for s in range(steps):
            pick = order[s % len(order)]
            if pick is None:
                continue
            note = voicing[pick] + 12
            voice = song.cached(("pluck", note, decay),
                                lambda: end_fade(pluck(midi_hz(note), decay * 3.5, decay=decay,
                                                       bright=0.5), 0.05))
            song.put("plucks", voice, song.at(b, s * step_beats), gain * accents[s % len(accents)], pan)


def _kit(song, rng):
    def make(name):
        if name == "kick":
            v = thump(58, 0.4, drop=2.4, drop_time=0.018, decay=0.11)
            click = noise_hit(rng, 0.02, "lp", 2500, 0.7, 0.0005, 0.003)
            add_into(v, click, 0.0, 0.25)
            return end_fade(v, 0.05)
        if name.startswith("shaker"):
            return end_fade(noise_hit(rng, 0.09, "hp", 6500, 0.7, 0.007, 0.022), 0.02)
        if name.startswith("hat"):
            return end_fade(noise_hit(rng, 0.06, "hp", 8500, 0.8, 0.0008, 0.014), 0.02)
        if name == "openhat":
            return end_fade(noise_hit(rng, 0.3, "hp", 8000, 0.8, 0.001, 0.08), 0.05)
        if name == "rim":
            v = marimba(880, 0.08, decay=0.018)
            add_into(v, noise_hit(rng, 0.03, "bp", 2200, 1.2, 0.0005, 0.005), 0.0, 0.5)
            return end_fade(v, 0.02)
        if name == "snare":
            v = noise_hit(rng, 0.25, "bp", 1700, 0.6, 0.001, 0.07)
            add_into(v, thump(185, 0.15, drop=1.4, drop_time=0.01, decay=0.04), 0.0, 0.6)
            return end_fade(v, 0.04)
        raise ValueError(name)

    return lambda name: song.cached(("kit", name), lambda: make(name))


def drums(song, rng, hits):
    """hits: (beat, instrument, gain) for every bar; bar-parity variants use 'odd:' / 'even:'."""
    kit = _kit(song, rng)
    for b in range(song.bars):
        for beat, name, g in hits:
            if name.startswith("odd:"):
                if b % 2 == 0:
                    continue
                name = name[4:]
            if name.startswith("even:"):
                if b % 2 == 1:
                    continue
                name = name[5:]
            variant = name
            if name in ("shaker", "hat"):
                variant = "%s%d" % (name, int(beat * 4) % 4)
            pan = {"shaker": 0.35, "hat": -0.3, "openhat": -0.3, "rim": -0.15}.get(name, 0.0)
            song.put("drums", kit(variant), song.at(b, beat), g, pan)


def bgm(rng):
    song = Song(90, swing=0.08)
    pads(song, 0.22)
    bass(song, [(0, 0, 2.4), (2.5, 7, 1.3)], 0.55)
    melody(song, 0.5, lambda b: "mallet" if b < 8 else "keys")
    arps(song, 0.5, [None, 2, 1, 3, None, 2, 3, None], [0.9, 1.0, 0.8, 0.9, 0.8, 1.0, 0.75, 0.8],
         0.16, -0.4, 0.4)
    shaker = [(i * 0.5, "shaker", 0.16 if i % 2 == 0 else 0.24) for i in range(8)]
    drums(song, rng, [(0, "kick", 0.55), (2.5, "odd:kick", 0.3), (1, "rim", 0.22), (3, "rim", 0.22)]
          + shaker)
    return song, {
        "pads": ("lowpass 1800 reverb 70 40 100 100 20", -5.0),
        "keys": ("echo 0.9 0.8 %d 0.18 reverb 45 50 80 100 10" % round(0.75 * 60000 / song.bpm), 0.0),
        "plucks": ("reverb 55 50 90 100 10", -7.0),
        "bass": ("lowpass 800", -6.0),
        "drums": ("reverb 25 60 50 60 0", -9.0),
    }


def bgm_gaming(rng):
    song = Song(105, swing=0.0)
    pads(song, 0.2)
    bass(song, [(0, 0, 0.9), (1, 0, 0.4), (1.5, 12, 0.4), (2.5, 0, 0.4), (3, 7, 0.4), (3.5, 12, 0.4)],
         0.5)
    melody(song, 0.5, lambda b: "keys" if b % 8 >= 4 else "mallet")
    arps(song, 0.25, [0, 2, 1, 3, 2, 1, 3, 2, 0, 2, 1, 3, 2, 3, 1, 2],
         [1.0, 0.6, 0.75, 0.6, 0.9, 0.6, 0.75, 0.6], 0.13, -0.4, 0.22)
    hats = [(i * 0.5, "hat", 0.2 if i % 2 == 0 else 0.14) for i in range(8)]
    hats += [(i * 0.5 + 0.25, "hat", 0.08) for i in range(8)]
    drums(song, rng, [(0, "kick", 0.6), (1.5, "kick", 0.35), (2, "kick", 0.5), (1, "snare", 0.32),
                      (3, "snare", 0.32), (3.5, "odd:openhat", 0.12)] + hats)
    return song, {
        "pads": ("lowpass 2200 reverb 60 40 90 100 20", -7.0),
        "keys": ("echo 0.9 0.8 %d 0.15 reverb 40 50 70 100 10" % round(0.75 * 60000 / song.bpm), 0.0),
        "plucks": ("reverb 45 50 80 100 10", -5.5),
        "bass": ("lowpass 900", -5.0),
        "drums": ("reverb 20 60 40 60 0", -6.0),
    }


SONGS = {"BGM": bgm, "BGM_gaming": bgm_gaming}
