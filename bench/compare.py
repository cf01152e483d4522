#!/usr/bin/env python3
"""Runs each of the game's performance figures paired with its plain SDL reference program, interleaved
(game, reference, game, reference, ...), and prints the median, min and max of both and of their ratio
taken pair by pair. Pairing keeps the ratio meaningful on a shared machine whose speed drifts.

usage: bench/compare.py [--build DIR] [--rounds N] [--only NAME[,NAME...]]

Figures (NAME):
  frame            CPU time of a whole play frame (update, draw and present), headless at 720 x 1280: the
                   game in its game scene, played by its self-driven player from a fixed seed, against
                   ref-play-frame playing the same placements and clears again from the game's own log of
                   that run, frame for frame. Both are timed the same way: the CPU time of a run of 32 s
                   (1,920 frames) less that of a run of 2 s, over the 1,800 frames between
  popup            CPU time of a frame with the settings popup open over the board, headless (no
                   reference: against the play frame, or against another build): what 30 s of game time
                   costs more than 2 s, over the frames between
  startup          process start to the first frame shown, headless, seen from outside (the time the
                   process's line saying so is read): honeycomb --first-frame-exit against ref-startup
                   --headless decoding the start screen's pictures
  startup-window   the same in a window (a private Xvfb when no display is set)
  cpu-idle         CPU share of the idle start screen in a window against ref-loop clearing and presenting
                   its window at 30 fps: over the whole run, start-up included, and settled: over the
                   second half of both runs
  cpu-still        CPU share of a still board in a window (no reference: the goal is near 0): over the
                   whole run, start-up included, and settled: over its second half
  memory           peak resident memory of a 20 s self-driven headless game against ref-memory holding
                   every picture of the game's art and its font
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The pictures the start screen shows (art/...), which a plain start-up decodes before its first frame.
START_PICTURES = [
    "ui/bg_main.png", "ui/title_logo.png", "ui/button_yellow.png", "ui/button_green.png", "ui/button_blue.png",
    "ui/checkbox_on.png", "ui/checkbox_off.png", "ui/icon_wechat.png", "ui/icon_rank.png", "ui/icon_finger.png",
    "hud/badge_count.png", "board/cell_selected.png", "block/block_blue.png", "block/block_green.png",
    "block/block_orange.png", "block/block_pink.png", "block/block_purple.png",
]


class Run:
    """One finished process: wall and CPU seconds, peak resident KiB and what it printed; with a sample
    time, its CPU seconds then (`sampled`, from /proc) and what the rest of the run cost a second."""

    def __init__(self, wall, cpu, peak_kib, out, sampled=None, after_sample=None):
        self.wall, self.cpu, self.peak_kib, self.out = wall, cpu, peak_kib, out
        self.sampled, self.after_sample = sampled, after_sample


def cpu_seconds(pid):
    """CPU seconds (user + system, all threads) a running process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run(cmd, env=None, timeout=600, sample_at=None):
    start = time.monotonic()
    sampled = sampled_wall = None
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                env=env)
        deadline = start + timeout
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid:
                break
            if sample_at is not None and sampled is None and time.monotonic() - start >= sample_at:
                sampled, sampled_wall = cpu_seconds(proc.pid), time.monotonic() - start
            if time.monotonic() > deadline:
                proc.kill()
                pid, status, usage = os.wait4(proc.pid, 0)
                break
            time.sleep(0.002)
        wall = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        text = out.read().decode(errors="replace")
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} exited with {proc.returncode}:\n{text[-2000:]}")
    cpu = usage.ru_utime + usage.ru_stime
    after = (cpu - sampled) / (wall - sampled_wall) if sampled is not None and wall > sampled_wall else None
    return Run(wall, cpu, usage.ru_maxrss, text, sampled, after)


def seconds_to_line(cmd, marker, env=None, timeout=60):
    """Seconds from starting `cmd` to reading the first line of its output (stdout and stderr) that holds
    `marker`; the process is then left to finish."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            env=env)
    seen, lines = None, []
    for raw in proc.stdout:
        if seen is None and marker in raw.decode(errors="replace"):
            seen = time.monotonic() - start
        lines.append(raw)
    proc.wait(timeout=timeout)
    if seen is None:
        sys.exit(f"{cmd[0]} never printed {marker!r}:\n{b''.join(lines)[-2000:].decode(errors='replace')}")
    return seen


def key_values(text):
    values = {}
    for word in text.split():
        if "=" in word:
            k, _, v = word.partition("=")
            try:
                values[k] = float(v)
            except ValueError:
                pass
    return values


def report(name, unit, game, ref):
    """Prints one figure: the game's and the reference's median [min..max], and the paired ratio."""
    def spread(xs):
        return f"{statistics.median(xs):9.3f} [{min(xs):.3f}..{max(xs):.3f}]"
    line = f"{name:28s} game {spread(game)}"
    if ref:
        ratios = [g / r for g, r in zip(game, ref) if r > 0]
        line += f"  ref {spread(ref)}  ratio {statistics.median(ratios):5.2f} [{min(ratios):.2f}..{max(ratios):.2f}]"
    print(f"{line}  {unit}", flush=True)


class Display:
    """The display to open windows on: the caller's, or a private Xvfb started here and stopped at exit."""

    def __init__(self):
        self.proc = None
        self.env = dict(os.environ)

    def __enter__(self):
        if self.env.get("DISPLAY"):
            return self
        if not shutil.which("Xvfb"):
            sys.exit("no display and no Xvfb")
        for n in range(90, 200):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        self.env["DISPLAY"] = f":{n}"
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="frame,popup,startup,startup-window,cpu-idle,cpu-still,memory")
    parser.add_argument("--seconds", type=float, default=10, help="length of each windowed CPU run")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    assets = os.path.join(args.build, "assets")
    game = os.path.join(bin_dir, "honeycomb")
    only = set(args.only.split(","))
    work = tempfile.mkdtemp(prefix="honeycomb-compare-")
    env = dict(os.environ, HONEYCOMB_ASSET_DIR=assets)

    def fresh(name):
        path = os.path.join(work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path

    print(f"{args.rounds} rounds, each figure: median [min..max]", flush=True)
    try:
        played = None
        if only & {"frame", "popup"}:
            # A player past the tutorial: a first short headless game finishes it.
            played = fresh("played")
            run([game, "--headless", "--host", "none", "--seed", "5", "--fixed-dt", "0.0166667", "--autoplay",
                 "--autoplay-careless-after", "0", "--data-dir", played], env=env)

        if "frame" in only:
            def play(seconds):
                data = fresh("frame")
                shutil.copytree(played, data, dirs_exist_ok=True)
                return run([game, "--headless", "--host", "none", "--seed", "1", "--fixed-dt", "0.0166667",
                            "--scene", "game", "--autoplay", "--autoplay-games", "100", "--quit-after",
                            str(seconds), "--data-dir", data], env=env)
            script = os.path.join(work, "play.log")
            with open(script, "w") as f:
                f.write(play(32).out)
            ref_frame = [os.path.join(bin_dir, "ref-play-frame"), assets, script]
            gf, rf = [], []
            for _ in range(args.rounds):
                short, long = play(2).cpu, play(32).cpu
                gf.append(1000 * (long - short) / (30 * 60))
                short = run(ref_frame + ["120"]).cpu
                long = run(ref_frame + ["1920"]).cpu
                rf.append(1000 * (long - short) / (30 * 60))
            report("play frame CPU", "ms", gf, rf)

        if "popup" in only:
            script = os.path.join(work, "settings.txt")
            with open(script, "w") as f:
                f.write("0.8 down 62 70\n0.85 up 62 70\n")  # the settings button, top left
            per_frame = []
            for _ in range(args.rounds):
                cpu = []
                for seconds in (2, 32):
                    data = fresh("popup")
                    shutil.copytree(played, data, dirs_exist_ok=True)
                    cpu.append(run([game, "--headless", "--host", "none", "--seed", "1", "--fixed-dt", "0.0166667",
                                    "--scene", "game", "--quit-after", str(seconds), "--data-dir", data,
                                    "--input-script", script], env=env).cpu)
                per_frame.append(1000 * (cpu[1] - cpu[0]) / (30 * 60))
            report("popup frame (settings)", "ms", per_frame, None)

        start_pictures = [os.path.join(assets, "art", p) for p in START_PICTURES]
        first_frame = "first frame"  # both say "first frame ... shown"
        if "startup" in only:
            gw, rw = [], []
            for _ in range(args.rounds):
                gw.append(seconds_to_line([game, "--headless", "--host", "none", "--first-frame-exit",
                                           "--data-dir", fresh("start")], first_frame, env=env))
                rw.append(seconds_to_line([os.path.join(bin_dir, "ref-startup"), "--headless"] + start_pictures,
                                          first_frame, env=env))
            report("first frame headless", "s", gw, rw)

        windowed = only & {"startup-window", "cpu-idle", "cpu-still"}
        if windowed:
            with Display() as display:
                wenv = dict(display.env, HONEYCOMB_ASSET_DIR=assets)
                if "startup-window" in only:
                    gw, rw = [], []
                    for _ in range(args.rounds):
                        gw.append(seconds_to_line([game, "--host", "none", "--first-frame-exit", "--data-dir",
                                                   fresh("start")], first_frame, env=wenv))
                        rw.append(seconds_to_line([os.path.join(bin_dir, "ref-startup")] + start_pictures,
                                                  first_frame, env=wenv))
                    report("first frame window", "s", gw, rw)
                if "cpu-idle" in only:
                    gc, rc, gs, rs = [], [], [], []
                    for _ in range(args.rounds):
                        r = run([game, "--host", "none", "--quit-after", str(args.seconds), "--data-dir",
                                 fresh("idle")], env=wenv, sample_at=args.seconds / 2)
                        gc.append(100 * r.cpu / r.wall)
                        gs.append(100 * r.after_sample)
                        r = run([os.path.join(bin_dir, "ref-loop"), str(args.seconds), "30"], env=wenv,
                                sample_at=args.seconds / 2)
                        rc.append(100 * r.cpu / r.wall)
                        rs.append(100 * r.after_sample)
                    report("CPU idle start screen", "% of a core", gc, rc)
                    report("CPU idle start screen settled", "% of a core", gs, rs)
                if "cpu-still" in only:
                    # A player past the tutorial: a first short headless game finishes it, then the board
                    # opens with its fresh pieces and nobody touches it.
                    still = fresh("still")
                    run([game, "--headless", "--host", "none", "--seed", "5", "--fixed-dt", "0.0166667",
                         "--autoplay", "--autoplay-careless-after", "0", "--data-dir", still], env=env)
                    gc, settled = [], []
                    for _ in range(args.rounds):
                        r = run([game, "--host", "none", "--scene", "game", "--quit-after", str(args.seconds),
                                 "--data-dir", still], env=wenv, sample_at=args.seconds / 2)
                        gc.append(100 * r.cpu / r.wall)
                        settled.append(100 * r.after_sample)
                    report("CPU still board", "% of a core", gc, None)
                    report("CPU still board settled", "% of a core", settled, None)

        if "memory" in only:
            gm, rm = [], []
            for _ in range(args.rounds):
                gm.append(run([game, "--headless", "--host", "none", "--seed", "3", "--fixed-dt", "0.0166667",
                               "--autoplay", "--autoplay-games", "100", "--quit-after", "20", "--data-dir",
                               fresh("memory")], env=env).peak_kib / 1024)
                rm.append(run([os.path.join(bin_dir, "ref-memory"), assets], env=env).peak_kib / 1024)
            report("peak memory 20 s game", "MiB", gm, rm)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
