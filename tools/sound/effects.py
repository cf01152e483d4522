"""Recipes for the one-shot sound effects. Each recipe takes a seeded random generator and
returns (mono samples, options); options may name a reverb for the encoder's effect chain
("reverb": sox reverb arguments) and a final low-pass ("lowpass": Hz)."""

import math

from dsp import (add_into, biquad, end_fade, env_perc, midi_hz, mul, noise, partials, samples, sine,
                 svf_sweep)
from voices import (PENTATONIC, brass, chime, coin, epiano, glass, marimba, noise_hit, shatter,
                    sparkles, thump)


def btn(rng):
    """Soft UI pop: a short upward-bending round tone with a faint click on the front."""
    dur = 0.1
    n = samples(dur)
    body = mul(sine(880, n, glide_from=600, glide_time=0.01), env_perc(n, 0.0015, 0.02))
    over = mul(sine(1760, n, glide_from=1200, glide_time=0.01), env_perc(n, 0.001, 0.008))
    out = [b + 0.22 * o for b, o in zip(body, over)]
    add_into(out, noise_hit(rng, 0.02, "bp", 4200, 1.4, 0.0004, 0.0025), 0.0, 0.12)
    return end_fade(out, 0.02), {"lowpass": 9000}


def btn_negative(rng):
    """Soft low 'bonk-bonk': two round knocks falling a fourth (D4 then A3)."""
    out = [0.0] * samples(0.36)
    for t, note, g in ((0.0, 62, 1.0), (0.12, 57, 0.95)):
        f = midi_hz(note)
        n = samples(0.22)
        tone = [a + 0.3 * b + 0.08 * c for a, b, c in zip(
            sine(f, n, glide_from=f * 1.12, glide_time=0.012),
            sine(2 * f, n, glide_from=2 * f * 1.12, glide_time=0.012),
            sine(3 * f, n))]
        tone = mul(tone, env_perc(n, 0.002, 0.06))
        add_into(out, tone, t, g)
    out = biquad(out, "lp", 1800, 0.7)
    return end_fade(out, 0.03), {}


def btn_start(rng):
    """Bright confirm chime: C6 then F6, doubled an octave up, with a few sparkles."""
    out = [0.0] * samples(0.8)
    add_into(out, chime(midi_hz(84), 0.7, decay=0.3, bright=0.6), 0.0, 0.7)
    add_into(out, chime(midi_hz(89), 0.7, decay=0.38, bright=0.6), 0.075, 0.85)
    add_into(out, chime(midi_hz(101), 0.5, decay=0.18, bright=0.3), 0.08, 0.2)
    sparkles(rng, out, 0.1, 0.45, 6, low=96, high=105, gain=0.12)
    return out, {"reverb": "25 50 40 0 0 -8"}


def game_over(rng):
    """Gentle descending phrase (C5, A4, F4, D4) on a soft electric piano, the last note held over
    a quiet D minor colour; unhurried and never harsh."""
    out = [0.0] * samples(1.25)
    phrase = ((0.0, 72, 0.75), (0.18, 69, 0.72), (0.36, 65, 0.7), (0.55, 62, 0.8))
    for t, note, g in phrase:
        add_into(out, epiano(midi_hz(note), 0.7, decay=0.45, bright=0.55), t, g)
    for note, g in ((50, 0.32), (57, 0.22)):
        add_into(out, epiano(midi_hz(note), 0.7, decay=0.45, bright=0.3), 0.55, g)
    out = biquad(out, "lp", 3500, 0.7)
    return end_fade(out, 0.15), {"reverb": "45 60 60 0 10 -6"}


def common_getItem(rng):
    """Sparkly ascending arpeggio up the F major triad (F5 to C7), glittering on top."""
    out = [0.0] * samples(0.95)
    run = (77, 81, 84, 89, 93, 96)
    for i, note in enumerate(run):
        add_into(out, chime(midi_hz(note), 0.6, decay=0.22 + 0.03 * i, bright=0.55), 0.055 * i,
                 0.55 + 0.05 * i)
    add_into(out, glass(midi_hz(101), 0.5, decay=0.2, bright=0.3), 0.33, 0.18)
    sparkles(rng, out, 0.12, 0.6, 14, low=96, high=108, gain=0.14)
    return out, {"reverb": "35 50 50 0 0 -7"}


def game_puzzlesCatch(rng):
    """Light 'pick' tick: a tiny glassy ping on a wooden click, over in a few tens of ms."""
    dur = 0.075
    out = [0.0] * samples(dur)
    add_into(out, glass(2090, dur, decay=0.011, bright=0.6), 0.0, 0.7)
    add_into(out, marimba(784, dur, decay=0.014), 0.0, 0.45)
    add_into(out, noise_hit(rng, 0.015, "bp", 5200, 1.5, 0.0003, 0.0018), 0.0, 0.35)
    return end_fade(out, 0.02), {}


def game_puzzlesPut(rng):
    """Soft 'thock' of a piece settling: a low knock body, a short wooden clack and a muted tap."""
    dur = 0.14
    out = [0.0] * samples(dur)
    add_into(out, thump(196, dur, drop=1.5, drop_time=0.008, decay=0.035), 0.0, 1.0)
    wood = partials(640, samples(dur), [(1.0, 1.0, 0.018), (2.57, 0.45, 0.009), (4.21, 0.2, 0.004)],
                    attack=0.0006)
    add_into(out, wood, 0.0, 0.5)
    add_into(out, noise_hit(rng, 0.03, "bp", 1900, 0.9, 0.0004, 0.004), 0.0, 0.3)
    out = biquad(out, "lp", 4500, 0.7)
    return end_fade(out, 0.04), {}


def _stinger(rng, level):
    """Line-clear celebration for 2 (level 1) to 5+ (level 4) lines: a rising run up the F major
    triad that lands on a chord; each level runs higher and adds layers (brass, sparkle, sweep)."""
    run = (72, 77, 81, 84, 89, 93)[:level + 1]
    step = (0.085, 0.075, 0.065, 0.055)[level - 1]
    land = step * len(run)
    total = (0.9, 1.05, 1.25, 1.5)[level - 1]
    out = [0.0] * samples(total)
    for i, note in enumerate(run):
        add_into(out, chime(midi_hz(note), 0.5, decay=0.2, bright=0.5), step * i, 0.5 + 0.04 * i)
    chord = ((77, 81, 84), (77, 81, 84), (77, 81, 84, 89), (77, 81, 84, 88, 89))[level - 1]
    top = run[-1] + 12 if level >= 3 else run[-1]
    for note in chord + (top,):
        add_into(out, chime(midi_hz(note), total - land, decay=0.28 + 0.06 * level, bright=0.4), land,
                 0.32)
    for note in chord[:3]:
        add_into(out, epiano(midi_hz(note - 12), total - land, decay=0.5, bright=0.4), land, 0.18)
    if level >= 3:
        hold = total - land - 0.1
        for note in (65, 69, 72) + ((77,) if level == 4 else ()):
            add_into(out, brass(midi_hz(note), hold, attack=0.02, release=hold * 0.6), land, 0.16)
        sweep_n = samples(land)
        sweep = svf_sweep(noise(sweep_n, rng), lambda t: 900 * (6.0 ** (t / land)), 2.0)
        sweep = mul(sweep, [(i / sweep_n) ** 2 for i in range(sweep_n)])
        add_into(out, end_fade(sweep, 0.01), 0.0, 0.25)
    if level >= 2:
        sparkles(rng, out, land, total * 0.8, 4 + 6 * level, low=93, high=108, gain=0.12)
    if level == 4:
        add_into(out, thump(87, 0.5, drop=1.6, drop_time=0.02, decay=0.16), land, 0.35)
        shimmer = noise_hit(rng, total - land, "hp", 7000, 0.7, 0.004, 0.2)
        add_into(out, shimmer, land, 0.06)
    return end_fade(out, 0.2), {"reverb": "40 50 60 0 0 -6"}


def lotsEliminate1(rng):
    return _stinger(rng, 1)


def lotsEliminate2(rng):
    return _stinger(rng, 2)


def lotsEliminate3(rng):
    return _stinger(rng, 3)


def lotsEliminate4(rng):
    return _stinger(rng, 4)


def refreshTopScore(rng):
    """Short fanfare: a brass 'da-da-da' pickup on C5 landing on a held F major chord, with
    chimes doubling the top and a little glitter."""
    total = 1.15
    out = [0.0] * samples(total)
    for i in range(3):
        add_into(out, brass(midi_hz(72), 0.085, attack=0.008, release=0.03), 0.1 * i, 0.5)
    land = 0.3
    hold = total - land
    for note, g in ((65, 0.35), (72, 0.35), (77, 0.42), (81, 0.38), (84, 0.34)):
        add_into(out, brass(midi_hz(note), hold - 0.05, attack=0.025, release=0.45), land, g)
    for note in (84, 89, 93):
        add_into(out, chime(midi_hz(note), hold, decay=0.4, bright=0.5), land, 0.22)
    sparkles(rng, out, land + 0.05, total - 0.2, 12, low=96, high=108, gain=0.12)
    return end_fade(out, 0.15), {"reverb": "40 50 60 0 0 -6", "lowpass": 8000}


def redFly(rng):
    """Whoosh rising from low to high with a shimmer of small coins riding on it."""
    total = 0.8
    n = samples(total)
    sweep_end = 0.62

    def centre(t):
        return 450.0 * (9.0 ** min(1.0, t / sweep_end))

    air = svf_sweep(noise(n, rng), centre, 1.4)
    env = [0.0] * n
    for i in range(n):
        t = i / n * total
        rise = min(1.0, t / 0.4)
        env[i] = (math.sin(0.5 * math.pi * rise) ** 2) * math.exp(-max(0.0, t - 0.4) / 0.1)
    out = mul(air, env)
    for _ in range(9):
        t = rng.uniform(0.15, 0.6)
        add_into(out, coin(rng.uniform(2600, 4200), 0.3, decay=0.06), t, rng.uniform(0.12, 0.22))
    sparkles(rng, out, 0.3, 0.65, 8, low=96, high=108, gain=0.1)
    return end_fade(out, 0.05), {"reverb": "30 50 50 0 0 -9"}


def getRed(rng):
    """Cash sparkle: a mechanical 'ka' and a cascade of coins, then a bright register bell."""
    total = 1.0
    out = [0.0] * samples(total)
    add_into(out, noise_hit(rng, 0.03, "bp", 1300, 1.1, 0.0005, 0.006), 0.0, 0.45)
    add_into(out, thump(320, 0.05, drop=1.3, drop_time=0.004, decay=0.01), 0.0, 0.35)
    for i in range(14):
        t = 0.02 + 0.33 * (i / 14) ** 1.3 + rng.uniform(-0.01, 0.01)
        add_into(out, coin(rng.uniform(2300, 4000), 0.3, decay=rng.uniform(0.05, 0.09)), max(0.0, t),
                 rng.uniform(0.15, 0.28))
    bell = 0.09
    add_into(out, coin(1975, 0.85, decay=0.3), bell, 0.42)
    add_into(out, chime(midi_hz(96), 0.85, decay=0.35, bright=0.5), bell, 0.32)
    add_into(out, chime(midi_hz(100), 0.85, decay=0.3, bright=0.4), bell + 0.004, 0.2)
    sparkles(rng, out, 0.12, 0.7, 12, low=98, high=108, gain=0.1)
    return end_fade(out, 0.1), {"reverb": "30 50 50 0 0 -8"}


def score_add(rng):
    """Tally: ticks that speed up and climb in pitch, resolving on a bright F major chime."""
    total = 1.5
    out = [0.0] * samples(total)
    count = 16
    run_time = 0.9
    for i in range(count):
        x = i / count
        t = run_time * (x ** 0.8)
        f = 1250.0 * (2.0 ** (0.7 * x))
        add_into(out, glass(f, 0.05, decay=0.009, bright=0.4), t, 0.45)
        add_into(out, noise_hit(rng, 0.01, "bp", 4500, 1.5, 0.0003, 0.0015), t, 0.12)
    land = run_time + 0.04
    for note, g in ((77, 0.3), (81, 0.3), (84, 0.32), (89, 0.34)):
        add_into(out, chime(midi_hz(note), total - land, decay=0.4, bright=0.45), land, g)
    sparkles(rng, out, land, total - 0.15, 8, low=96, high=108, gain=0.1)
    return end_fade(out, 0.1), {"reverb": "30 50 50 0 0 -8"}


def new_game(rng):
    """Welcoming chime: a warm F/A dyad, then C5 and F5 rising on soft mallets and chimes."""
    total = 1.1
    out = [0.0] * samples(total)
    for note in (65, 69):
        add_into(out, epiano(midi_hz(note), 1.0, decay=0.6, bright=0.45), 0.0, 0.35)
    for t, note in ((0.12, 72), (0.24, 77)):
        add_into(out, marimba(midi_hz(note), 0.8, decay=0.4), t, 0.5)
        add_into(out, chime(midi_hz(note + 12), 0.8, decay=0.3, bright=0.35), t, 0.25)
    return end_fade(out, 0.12), {"reverb": "40 50 60 0 0 -6"}


def _combo(rng, streak):
    """Line-clear crush: a glass shatter plus a tonal ping on step `streak` of the F major
    pentatonic (F4 for 0 up to D6 for 9). Longer streaks add an octave, then a fifth, then
    sparkles, and move the shatter brighter."""
    root = PENTATONIC[streak]
    f = midi_hz(root)
    total = 0.33 + 0.018 * streak
    out = [0.0] * samples(total)
    shatter(rng, out, 0.0, total * 0.8, 26 + 5 * streak, 2400 + 220 * streak, 7000 + 600 * streak, 0.8)
    add_into(out, noise_hit(rng, 0.06, "bp", 700, 0.8, 0.0008, 0.018), 0.0, 0.35)
    ping_t = 0.006
    add_into(out, glass(f, total, decay=0.16 + 0.012 * streak, bright=0.4 + 0.05 * streak), ping_t, 0.9)
    if streak >= 3:
        add_into(out, chime(2 * f, total, decay=0.12 + 0.01 * streak, bright=0.4), ping_t,
                 0.2 + 0.03 * streak)
    if streak >= 6:
        add_into(out, chime(1.5 * f, total, decay=0.14 + 0.01 * streak, bright=0.3), ping_t + 0.012,
                 0.22)
    if streak >= 8:
        sparkles(rng, out, 0.04, total * 0.75, 4 + 2 * streak, low=96, high=110, gain=0.14)
    return end_fade(out, 0.06), {"reverb": "20 50 30 0 0 -10", "lowpass": 15000}


def _combo_recipe(streak):
    def recipe(rng):
        return _combo(rng, streak)
    recipe.__doc__ = "Crush for a streak of %d%s." % (streak, " or more" if streak == 9 else "")
    return recipe


def game_eliminateSingle(rng):
    """A single line clearing: a lighter shatter with a mid C5 glass ping and a quick swish."""
    total = 0.4
    out = [0.0] * samples(total)
    shatter(rng, out, 0.0, 0.32, 26, 2400, 7500, 0.75)
    add_into(out, glass(midi_hz(72), total, decay=0.15, bright=0.45), 0.005, 0.8)
    n = samples(0.12)
    swish = svf_sweep(noise(n, rng), lambda t: 1500 * (4.0 ** (t / 0.12)), 1.5)
    swish = mul(swish, env_perc(n, 0.02, 0.03))
    add_into(out, swish, 0.0, 0.3)
    return end_fade(out, 0.06), {"reverb": "20 50 30 0 0 -10", "lowpass": 15000}


EFFECTS = {
    "btn": btn,
    "btn_negative": btn_negative,
    "btn_start": btn_start,
    "game_over": game_over,
    "common_getItem": common_getItem,
    "game_puzzlesCatch": game_puzzlesCatch,
    "game_puzzlesPut": game_puzzlesPut,
    "lotsEliminate1": lotsEliminate1,
    "lotsEliminate2": lotsEliminate2,
    "lotsEliminate3": lotsEliminate3,
    "lotsEliminate4": lotsEliminate4,
    "refreshTopScore": refreshTopScore,
    "redFly": redFly,
    "getRed": getRed,
    "score_add": score_add,
    "new_game": new_game,
    "game_eliminateSingle": game_eliminateSingle,
}
for _s in range(10):
    EFFECTS["combo%d" % _s] = _combo_recipe(_s)
