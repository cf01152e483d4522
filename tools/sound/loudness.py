"""Loudness measurement (ITU-R BS.1770 integrated loudness, in LUFS) and a look-ahead peak
limiter, for levelling the music."""

import math
from collections import deque

from dsp import SR


def _k_weighting_coeffs(fs):
    # Stage 1: the head's high-shelf; stage 2: the revised low-frequency B-curve high-pass.
    # Both are the BS.1770 analogue prototypes mapped to fs with the bilinear transform.
    g, fc, q = 3.999843853973347, 1681.974450955533, 0.7071752369554196
    k = math.tan(math.pi * fc / fs)
    vh = 10.0 ** (g / 20.0)
    vb = vh ** 0.4996667741545416
    a0 = 1.0 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    fc, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * fc / fs)
    a0 = 1.0 + k / q + k * k
    highpass = (1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0)
    return shelf, highpass


def _filter(x, c):
    b0, b1, b2, a1, a2 = c
    x1 = x2 = y1 = y2 = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out[i] = y
    return out


def integrated_lufs(channels):
    """Gated integrated loudness of one or two channels (lists of equal length)."""
    shelf, highpass = _k_weighting_coeffs(SR)
    weighted = [_filter(_filter(ch, shelf), highpass) for ch in channels]
    block = int(0.4 * SR)
    hop = block // 4
    n = len(channels[0])
    # Running sums of squares make every 400 ms block's mean square O(1).
    sums = []
    for w in weighted:
        acc = [0.0] * (n + 1)
        s = 0.0
        for i, v in enumerate(w):
            s += v * v
            acc[i + 1] = s
        sums.append(acc)
    powers = []
    for start in range(0, n - block + 1, hop):
        p = sum((acc[start + block] - acc[start]) / block for acc in sums)
        powers.append(p)
    if not powers:
        return -math.inf

    def lufs(p):
        return -0.691 + 10.0 * math.log10(p) if p > 0 else -math.inf

    above_abs = [p for p in powers if lufs(p) > -70.0]
    if not above_abs:
        return -math.inf
    relative_gate = lufs(sum(above_abs) / len(above_abs)) - 10.0
    gated = [p for p in above_abs if lufs(p) > relative_gate]
    return lufs(sum(gated) / len(gated))


def limit(channels, ceiling, lookahead=0.004, release=0.12):
    """Keep every sample's magnitude at or below `ceiling` by riding a smooth gain that falls
    ahead of each peak (look-ahead) and recovers with time constant `release`. The signal is
    delayed by nothing: the gain itself is computed ahead of time, then smoothed."""
    n = len(channels[0])
    need = [1.0] * n
    for ch in channels:
        for i, v in enumerate(ch):
            a = abs(v)
            if a > ceiling:
                g = ceiling / a
                if g < need[i]:
                    need[i] = g
    la = max(1, int(lookahead * SR))
    # Sliding minimum over [i, i + la]: the gain is already down when the peak arrives.
    ahead = [1.0] * n
    dq = deque()
    for j in range(n + la):
        if j < n:
            while dq and need[dq[-1]] >= need[j]:
                dq.pop()
            dq.append(j)
        i = j - la
        if i >= 0:
            while dq[0] < i:
                dq.popleft()
            ahead[i] = need[dq[0]]
    rel = 1.0 - math.exp(-1.0 / (release * SR))
    g = 1.0
    held = [1.0] * n
    for i in range(n):
        target = ahead[i]
        g = target if target < g else g + (target - g) * rel
        held[i] = g
    # A moving average over the look-ahead window rounds the gain's corners; because the
    # minimum already covers that window, the average never lets a peak through.
    smooth = [1.0] * n
    acc = 0.0
    for i in range(n):
        acc += held[i]
        if i >= la:
            acc -= held[i - la]
        smooth[i] = acc / min(i + 1, la)
    out = []
    for ch in channels:
        o = [v * g for v, g in zip(ch, smooth)]
        out.append([max(-ceiling, min(ceiling, v)) for v in o])
    return out
