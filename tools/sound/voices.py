"""Instrument voices shared by the effects and the music. Each returns a mono list that starts
at time zero, begins and ends at (or fades to) silence, and peaks near 1."""

import math

from dsp import (SR, add_into, biquad, end_fade, env_asr, env_perc, fm, midi_hz, mul, noise,
                 partials, samples, sine, svf_sweep, table_osc, wavetable)

# F major pentatonic (F G A C D) from F4 upward, in MIDI numbers: the scale the combo pings
# climb and the pool the sparkles are drawn from, so every layer agrees with the music's key.
PENTATONIC = [65, 67, 69, 72, 74, 77, 79, 81, 84, 86, 89, 91, 93, 96, 98, 101, 103, 105]


def chime(freq, dur, decay=0.5, bright=0.35):
    """Clear struck chime: near-harmonic partials with a faint inharmonic glint on top."""
    n = samples(dur)
    modes = [(1.0, 1.0, decay), (2.0, 0.5 * bright, decay * 0.45), (3.0, 0.25 * bright, decay * 0.25),
            (5.04, 0.14 * bright, decay * 0.1)]
    return partials(freq, n, modes, attack=0.0015)


def glass(freq, dur, decay=0.35, bright=0.5):
    """Glassy ping: fundamental plus the stretched upper modes of a small glass bowl."""
    n = samples(dur)
    modes = [(1.0, 1.0, decay), (2.0, 0.22, decay * 0.5), (2.71, 0.3 * bright, decay * 0.28),
            (5.2, 0.18 * bright, decay * 0.12), (8.9, 0.08 * bright, decay * 0.05)]
    return partials(freq, n, modes, attack=0.001)


def marimba(freq, dur, decay=0.35):
    """Soft mallet on a tuned bar: a round fundamental with the bar's 4th-ish overtone."""
    n = samples(dur)
    modes = [(1.0, 1.0, decay), (3.93, 0.22, decay * 0.16), (9.2, 0.05, decay * 0.04)]
    return partials(freq, n, modes, attack=0.0012)


def epiano(freq, dur, decay=0.9, bright=1.0):
    """Electric-piano-like tone: FM with a falling index (warm body) plus a short high tine."""
    n = samples(dur)
    body = fm(freq, n, 1.0, 1.6 * bright, 0.25, decay, attack=0.002)
    tine = fm(freq, n, 7.0, 0.9 * bright, 0.03, 0.06, attack=0.001)
    return [b + 0.18 * t for b, t in zip(body, tine)]


_SOFT_SAW = None


def brass(freq, dur, attack=0.03, release=0.12, bright=1.0):
    """Short synth-brass note: a band-limited saw through a low-pass that opens on the attack."""
    global _SOFT_SAW
    if _SOFT_SAW is None:
        _SOFT_SAW = wavetable([1.0 / h for h in range(1, 17)])
    n = samples(dur)
    harmonics_ok = max(1, int(SR * 0.45 / freq))
    tbl = _SOFT_SAW if harmonics_ok >= 16 else wavetable([1.0 / h for h in range(1, harmonics_ok + 1)])
    raw = [a + b for a, b in zip(table_osc(tbl, freq * 1.003, n), table_osc(tbl, freq * 0.997, n, 0.3))]

    def cutoff(t):
        swell = 1.0 - math.exp(-t / 0.05)
        settle = math.exp(-t / 0.25)
        return freq * (1.2 + bright * (5.0 * swell * (0.55 + 0.45 * settle)))

    out = svf_sweep(raw, cutoff, 0.8, "lp")
    return mul(out, env_asr(n, attack, release))


def pluck(freq, dur, decay=0.6, bright=0.7, position=0.22):
    """Plucked string, additive: harmonics shaped by the pluck position, upper ones dying first."""
    n = samples(dur)
    modes = []
    for h in range(1, 9):
        a = abs(math.sin(math.pi * h * position)) / (h ** (1.6 - 0.6 * bright))
        modes.append((float(h), a, decay / (1.0 + 0.7 * (h - 1))))
    return partials(freq, n, modes, attack=0.0025)


def coin(freq, dur=0.35, decay=0.12):
    """A small coin or bell-metal hit: inharmonic plate modes in beating pairs."""
    n = samples(dur)
    modes = [(1.0, 1.0, decay), (1.004, 0.6, decay), (1.59, 0.55, decay * 0.7), (2.14, 0.45, decay * 0.5),
            (2.65, 0.3, decay * 0.4), (3.16, 0.2, decay * 0.3)]
    return partials(freq, n, modes, attack=0.0008)


def noise_hit(rng, dur, kind, freq, q=0.8, attack=0.001, decay=0.02):
    """A burst of filtered noise with a percussive envelope."""
    n = samples(dur)
    x = biquad(noise(n, rng), kind, freq, q)
    if kind == "bp":
        x = biquad(x, "bp", freq, q)
    return mul(x, env_perc(n, attack, decay))


def sparkles(rng, bus, t_from, t_to, count, low=84, high=105, gain=0.25, decay=(0.04, 0.12)):
    """Scatter tiny high pings from the pentatonic pool over [t_from, t_to] into bus."""
    pool = [p for p in PENTATONIC if low <= p <= high]
    for _ in range(count):
        t = rng.uniform(t_from, t_to)
        note = rng.choice(pool)
        d = rng.uniform(*decay)
        ping = partials(midi_hz(note), samples(d * 5), [(1.0, 1.0, d), (2.0, 0.2, d * 0.4)], attack=0.0015)
        add_into(bus, ping, t, gain * rng.uniform(0.5, 1.0))
    return bus


def shatter(rng, bus, t0, dur, density, low_hz, high_hz, gain=1.0):
    """Glassy shatter: an initial crack of bright noise, then a cloud of short high glass grains
    whose density falls away like scattering shards."""
    crack = noise_hit(rng, 0.05, "hp", low_hz * 0.9, 0.7, 0.0006, 0.008)
    add_into(bus, crack, t0, 0.55 * gain)
    fizz = noise_hit(rng, dur, "bp", (low_hz + high_hz) * 0.5, 0.5, 0.001, dur * 0.18)
    add_into(bus, fizz, t0, 0.25 * gain)
    count = int(density)
    for _ in range(count):
        t = t0 + min(dur * 0.9, rng.expovariate(1.0 / (dur * 0.22)))
        f = math.exp(rng.uniform(math.log(low_hz), math.log(high_hz)))
        d = rng.uniform(0.006, 0.03)
        grain = partials(f, samples(d * 5), [(1.0, 1.0, d), (1.63, 0.5, d * 0.6), (2.31, 0.3, d * 0.4)],
                         attack=0.0005)
        fade = math.exp(-(t - t0) / (dur * 0.5))
        add_into(bus, grain, t, gain * 0.3 * fade * rng.uniform(0.4, 1.0))
    return bus


def thump(freq, dur, drop=2.0, drop_time=0.015, decay=0.06):
    """A soft round knock: a sine that falls quickly to its pitch (body of a wooden thock or kick)."""
    n = samples(dur)
    s = sine(freq, n, glide_from=freq * drop, glide_time=drop_time)
    return mul(s, env_perc(n, 0.001, decay))


def fade_tail(x, seconds=0.02):
    return end_fade(x, seconds)
