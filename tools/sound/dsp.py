"""Small signal toolkit for the sound generator.

Everything works on plain Python lists of floats at SR samples per second, so the generator needs
nothing beyond the standard library. Voices are rendered from time zero into their own list and
then mixed into a bus at an offset (optionally wrapping around, for seamless music loops).
"""

import math
import operator

SR = 44100
TWO_PI = 2.0 * math.pi


def samples(seconds):
    return max(0, int(round(seconds * SR)))


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def silence(seconds):
    return [0.0] * samples(seconds)


# ---------------------------------------------------------------------------------------------
# Envelopes


def env_perc(n, attack, decay, shape=1.0):
    """Raised-cosine attack, then exponential decay with time constant `decay` (seconds).

    `shape` > 1 makes the decay start slower (a short hold before it falls away).
    """
    a = max(1, samples(attack))
    out = [0.0] * n
    for i in range(min(a, n)):
        out[i] = 0.5 - 0.5 * math.cos(math.pi * i / a)
    k = 1.0 / (decay * SR)
    for i in range(a, n):
        t = (i - a) * k
        out[i] = math.exp(-(t ** shape)) if shape != 1.0 else math.exp(-t)
    return end_fade(out, 0.004)


def env_asr(n, attack, release):
    """Raised-cosine rise over `attack`, hold, raised-cosine fall over the last `release`."""
    a = max(1, samples(attack))
    r = max(1, samples(release))
    out = [1.0] * n
    for i in range(min(a, n)):
        out[i] = 0.5 - 0.5 * math.cos(math.pi * i / a)
    for j in range(min(r, n)):
        i = n - 1 - j
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * j / r)
    return out


def end_fade(x, seconds):
    """Fade the last `seconds` of x to exactly zero (in place), so a voice never ends on a step."""
    m = min(len(x), max(1, samples(seconds)))
    n = len(x)
    for j in range(m):
        x[n - 1 - j] *= 0.5 - 0.5 * math.cos(math.pi * j / m)
    return x


def start_fade(x, seconds):
    m = min(len(x), max(1, samples(seconds)))
    for i in range(m):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / m)
    return x


# ---------------------------------------------------------------------------------------------
# Oscillators


def sine(freq, n, phase=0.0, glide_from=None, glide_time=0.02, vibrato=None):
    """Sine at `freq` Hz. With `glide_from` the pitch starts there and approaches `freq`
    exponentially with time constant `glide_time`. `vibrato` = (rate Hz, depth in semitones)."""
    out = [0.0] * n
    ph = phase
    inv = 1.0 / SR
    if glide_from is None and vibrato is None:
        step = TWO_PI * freq * inv
        for i in range(n):
            out[i] = math.sin(ph + step * i)
        return out
    g0 = (glide_from if glide_from is not None else freq) - freq
    gk = math.exp(-inv / glide_time) if glide_from is not None else 0.0
    g = g0
    for i in range(n):
        f = freq + g
        g *= gk
        if vibrato is not None:
            f *= 2.0 ** (vibrato[1] * math.sin(TWO_PI * vibrato[0] * i * inv) / 12.0)
        out[i] = math.sin(ph)
        ph += TWO_PI * f * inv
    return out


def partials(freq, n, modes, attack=0.002, glide_from=None, glide_time=0.02):
    """Sum of decaying sine partials. modes: list of (ratio, amplitude, decay seconds)."""
    out = [0.0] * n
    for ratio, amp, decay in modes:
        f = freq * ratio
        if f >= SR * 0.45:
            continue
        gf = glide_from * ratio if glide_from is not None else None
        osc = sine(f, n, glide_from=gf, glide_time=glide_time)
        env = env_perc(n, attack, decay)
        for i in range(n):
            out[i] += amp * osc[i] * env[i]
    return out


def fm(freq, n, ratio, index, index_decay, amp_decay, attack=0.002, feedback_phase=0.0):
    """Two-operator FM: a sine carrier whose phase is swung by a modulator at freq*ratio.
    The modulation index falls from `index` with time constant `index_decay`, so the tone starts
    bright and mellows, like a struck bar or bell."""
    out = [0.0] * n
    inv = 1.0 / SR
    wc = TWO_PI * freq * inv
    wm = TWO_PI * freq * ratio * inv
    ik = math.exp(-inv / index_decay)
    env = env_perc(n, attack, amp_decay)
    idx = index
    for i in range(n):
        out[i] = env[i] * math.sin(wc * i + idx * math.sin(wm * i + feedback_phase))
        idx *= ik
    return out


def wavetable(harmonic_amps, size=8192):
    """One cycle of a waveform built from harmonic amplitudes (index 0 = fundamental)."""
    tbl = [0.0] * size
    for h, a in enumerate(harmonic_amps, start=1):
        if a == 0.0:
            continue
        w = TWO_PI * h / size
        for i in range(size):
            tbl[i] += a * math.sin(w * i)
    peak = max(abs(v) for v in tbl) or 1.0
    return [v / peak for v in tbl]


def table_osc(tbl, freq, n, phase=0.0):
    size = len(tbl)
    step = freq * size / SR
    ph = phase * size
    mask = size - 1
    out = [0.0] * n
    for i in range(n):
        out[i] = tbl[int(ph + step * i) & mask]
    return out


# ---------------------------------------------------------------------------------------------
# Noise and filters


def noise(n, rng):
    u = rng.uniform
    return [u(-1.0, 1.0) for _ in range(n)]


def biquad_coeffs(kind, freq, q=0.707, gain_db=0.0):
    """RBJ audio-cookbook biquad coefficients (b0, b1, b2, a1, a2), normalised by a0."""
    freq = min(freq, SR * 0.49)
    w = TWO_PI * freq / SR
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    big_a = 10.0 ** (gain_db / 40.0)
    if kind == "lp":
        b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "hp":
        b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "bp":
        b0, b1, b2 = alpha, 0.0, -alpha
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    elif kind == "peak":
        b0, b1, b2 = 1 + alpha * big_a, -2 * cw, 1 - alpha * big_a
        a0, a1, a2 = 1 + alpha / big_a, -2 * cw, 1 - alpha / big_a
    else:
        raise ValueError(kind)
    return b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0


def biquad(x, kind, freq, q=0.707, gain_db=0.0):
    b0, b1, b2, a1, a2 = biquad_coeffs(kind, freq, q, gain_db)
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out[i] = y
    return out


def svf_sweep(x, freq_at, q, mode="bp"):
    """State-variable filter (trapezoidal, stable under fast modulation) whose cutoff follows
    freq_at(t seconds). mode: "bp", "lp" or "hp"."""
    ic1 = ic2 = 0.0
    k = 1.0 / q
    out = [0.0] * len(x)
    g = 0.0
    for i, v in enumerate(x):
        if i % 16 == 0:
            f = min(freq_at(i / SR), SR * 0.45)
            g = math.tan(math.pi * f / SR)
            a1 = 1.0 / (1.0 + g * (g + k))
            a2 = g * a1
            a3 = g * a2
        v3 = v - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        if mode == "bp":
            out[i] = v1
        elif mode == "lp":
            out[i] = v2
        else:
            out[i] = v - k * v1 - v2
    return out


def onepole_lp(x, freq):
    a = math.exp(-TWO_PI * freq / SR)
    y = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = (1.0 - a) * v + a * y
        out[i] = y
    return out


# ---------------------------------------------------------------------------------------------
# Mixing


def scale(x, g):
    return [v * g for v in x]


def mul(x, y):
    return list(map(operator.mul, x, y))


def add_into(bus, x, at_seconds=0.0, gain=1.0, wrap=False, at_sample=None):
    """Mix x into bus starting at the given time. With wrap, whatever runs past the end of the
    bus continues from its start (the bus is one period of a loop)."""
    start = at_sample if at_sample is not None else samples(at_seconds)
    src = x if gain == 1.0 else [v * gain for v in x]
    n = len(bus)
    pos = 0
    while pos < len(src):
        if start >= n:
            if not wrap:
                return bus
            start %= n
        m = min(len(src) - pos, n - start)
        bus[start:start + m] = map(operator.add, bus[start:start + m], src[pos:pos + m])
        pos += m
        start += m
    return bus


def peak(x):
    return max((abs(v) for v in x), default=0.0)


def normalise(x, target=1.0):
    p = peak(x)
    return scale(x, target / p) if p > 0 else x


def fit(x, seconds):
    """Cut or pad x to exactly `seconds`."""
    n = samples(seconds)
    return (x + [0.0] * (n - len(x)))[:n]
