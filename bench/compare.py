#!/usr/bin/env python3
"""Runs each of the game's performance figures paired with its plain SDL reference program, interleaved
(game, reference, game, reference, ...), and prints the median, min and max of both and of their ratio
taken pair by pair. Pairing keeps the ratio meaningful on a shared machine whose speed drifts.

usage: bench/compare.py [--build DIR] [--rounds N] [--only NAME[,NAME...]]

Figures (NAME):
  frame            play frame on the headless software target: the game's render median and 99th
                   percentile (honeycomb-bench BM_GameFrame) against ref-play-frame; and the game's update
                   99th percentile, which has no reference
  startup          whole process to the first frame, headless: honeycomb --first-frame-exit against
                   ref-startup --headless
  startup-window   the same in a window (a private Xvfb when no display is set)
  cpu-idle         CPU share of the idle start screen in a window against ref-loop (60 fps)
  cpu-still        CPU share of a still board in a window (no reference: the goal is near 0): over the
                   whole run, start-up included, and settled: over its second half
  memory           peak resident memory of a 20 s self-driven headless game against ref-memory
  popup            CPU time of a frame with the settings popup open over the board, headless (no
                   reference: against the play frame, or against another build): what 30 s of game time
                   costs more than 2 s, over the frames between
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
        if "frame" in only:
            g50, g99, u99, r50, r99 = [], [], [], [], []
            for _ in range(args.rounds):
                result = os.path.join(work, "frame.json")
                run([os.path.join(bin_dir, "honeycomb-bench"), "--benchmark_filter=^BM_GameFrame/",
                     f"--benchmark_out={result}", "--benchmark_out_format=json"], env=env)
                with open(result) as f:
                    bench = json.load(f)["benchmarks"][0]
                g50.append(bench["render_p50_ms"])
                g99.append(bench["render_p99_ms"])
                u99.append(bench["update_p99_ms"])
                ref = key_values(run([os.path.join(bin_dir, "ref-play-frame"), assets, "1200"]).out)
                r50.append(ref["frame_p50_ms"])
                r99.append(ref["frame_p99_ms"])
            report("play frame median", "ms", g50, r50)
            report("play frame p99", "ms", g99, r99)
            report("update p99", "ms", u99, None)

        if "popup" in only:
            played = fresh("popup-played")
            run([game, "--headless", "--host", "none", "--seed", "5", "--fixed-dt", "0.0166667", "--autoplay",
                 "--autoplay-careless-after", "0", "--data-dir", played], env=env)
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

        if "startup" in only:
            gw, rw = [], []
            for _ in range(args.rounds):
                gw.append(run([game, "--headless", "--host", "none", "--first-frame-exit", "--data-dir",
                               fresh("start")], env=env).wall)
                rw.append(run([os.path.join(bin_dir, "ref-startup"), "--headless"], env=env).wall)
            report("start-up headless", "s", gw, rw)

        windowed = only & {"startup-window", "cpu-idle", "cpu-still"}
        if windowed:
            with Display() as display:
                wenv = dict(display.env, HONEYCOMB_ASSET_DIR=assets)
                if "startup-window" in only:
                    gw, rw = [], []
                    for _ in range(args.rounds):
                        gw.append(run([game, "--host", "none", "--first-frame-exit", "--data-dir",
                                       fresh("start")], env=wenv).wall)
                        rw.append(run([os.path.join(bin_dir, "ref-startup")], env=wenv).wall)
                    report("start-up window", "s", gw, rw)
                if "cpu-idle" in only:
                    gc, rc = [], []
                    for _ in range(args.rounds):
                        r = run([game, "--host", "none", "--quit-after", str(args.seconds), "--data-dir",
                                 fresh("idle")], env=wenv)
                        gc.append(100 * r.cpu / r.wall)
                        r = run([os.path.join(bin_dir, "ref-loop"), str(args.seconds)], env=wenv)
                        rc.append(100 * r.cpu / r.wall)
                    report("CPU idle start screen", "% of a core", gc, rc)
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
                rm.append(run([os.path.join(bin_dir, "ref-memory")], env=env).peak_kib / 1024)
            report("peak memory 20 s game", "MiB", gm, rm)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
