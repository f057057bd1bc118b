#!/usr/bin/env python3
"""bench/run --compare: the game side by side with its yardsticks, in one run.

Each pair of measurements runs interleaved (game, yardstick, game, ...), so a
busy spell of the shared machine falls on both sides alike; a row gives the
median of its runs and their spread (lowest to highest run), then the ratio
against its budget. Rows:
  - process start to the first presented frame and exit: `forgefall --frames 1`
    against the floor program's `clear` (bench/floor), under Xvfb and offscreen;
  - the rendered frame of level 1 in its grid, fall and finish phases
    (--frame-times, time to present) against the floor's 300 instanced cubes,
    its clear-and-swap frame shown beside them;
  - peak resident memory of those rendered runs, against 120 MB;
  - the headless frame with a fused item falling (game_bench), against 100 us;
  - the save's encode + decode against the reference serializer (save_bench
    and its Mono peer), budget one twentieth.
Exits 1 when a budget is missed, 2 on a bad argument."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUDGET_STARTUP = 1.5      # x the floor's clear-and-swap process
BUDGET_FRAME = 3.0        # x the floor's frame of 300 cubes
BUDGET_PEAK_MB = 120.0
BUDGET_HEADLESS_US = 100.0
BUDGET_SAVE = 1 / 20      # x the reference serializer's round trip


class Failure(Exception):
    pass


def positive(text):
    try:
        n = int(text)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError(f"expected a whole number of at least 1, got '{text}'")
    return n


def parse(argv):
    p = argparse.ArgumentParser(prog="bench/run --compare", description=__doc__.splitlines()[0])
    p.add_argument("--build", default="build-bench", help="the Release build folder (default build-bench)")
    p.add_argument("--runs", type=positive, default=10, help="start-up runs of each side (default 10)")
    p.add_argument("--frame-runs", type=positive, default=3, help="played levels and floor runs (default 3)")
    p.add_argument("--only", choices=["startup", "frames", "headless", "save"], action="append",
                   help="measure only these rows (repeatable)")

    def error(message):
        print(f"bench/run --compare: {message}", file=sys.stderr)
        sys.exit(2)

    p.error = error
    return p.parse_args(argv)


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def spread(values, fmt):
    return f"[{fmt(min(values))}-{fmt(max(values))}]"


def timed(cmd, env, cwd):
    t0 = time.perf_counter()
    r = subprocess.run(cmd, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - t0
    if r.returncode != 0:
        raise Failure(f"{' '.join(cmd)} exited with {r.returncode}: {r.stderr.strip().splitlines()[-1:] or ''}")
    return seconds


class Xvfb:
    """One virtual display for every windowed run, started and stopped here."""

    def __enter__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                      "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise Failure("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *_):
        self.proc.terminate()
        self.proc.wait()


class Compare:
    def __init__(self, args, root, scratch):
        self.args = args
        self.root = root
        self.scratch = scratch
        build = os.path.join(root, args.build)
        self.game = os.path.join(build, "forgefall")
        self.floor = os.path.join(build, "bench", "floor", "floor")
        self.game_bench = os.path.join(build, "bench", "game_bench")
        self.save_bench = os.path.join(build, "bench", "save_bench")
        self.data = os.path.join(root, "data")
        self.rows = []
        self.missed = []

    def env(self, driver, display=None):
        e = dict(os.environ)
        e["SDL_VIDEODRIVER"] = driver
        if display:
            e["DISPLAY"] = display
        else:
            e.pop("DISPLAY", None)
        return e

    def row(self, what, game, other, ratio, budget, shown_budget):
        self.rows.append((what, game, other, f"ratio {ratio:.2f} (budget {shown_budget})"))
        if ratio > budget:
            self.missed.append(what)

    # Process start, one presented frame, exit. The save folder is made by a
    # first, uncounted run of each side, so the counted ones start as a
    # returning player's game does (and the driver's files are cached).
    def startup(self, label, env):
        save = os.path.join(self.scratch, "start-save")
        game = [self.game, "--frames", "1", "--save-dir", save, "--data-dir", self.data]
        floor = [self.floor, "clear"]
        timed(game, env, self.root)
        timed(floor, env, self.root)
        g, f = [], []
        for _ in range(self.args.runs):
            g.append(timed(game, env, self.root))
            f.append(timed(floor, env, self.root))
        ms = lambda s: f"{s * 1e3:.0f}"
        gm, fm = statistics.median(g), statistics.median(f)
        self.row(f"start-up to first frame, {label}", f"{gm * 1e3:.1f} ms {spread(g, ms)}",
                 f"floor {fm * 1e3:.1f} ms {spread(f, ms)}", gm / fm, BUDGET_STARTUP, "1.5")

    def floor_frames(self, mode, env, frames=300):
        out = subprocess.run([self.floor, mode, str(frames)], env=env, capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure(f"floor {mode} exited with {out.returncode}: {out.stderr.strip()}")
        times = [float(line.split()[1]) * 1e3 for line in out.stdout.splitlines()]
        return statistics.median(times[10:])  # past the first frames' shader compiles

    # The first level played by the bot, drawn offscreen on the fixed step
    # (every frame rendered and finished), under the time tool for its peak.
    def level_run(self, env, index):
        run = os.path.join(self.scratch, f"level-{index}")
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(run)
        times, rss = os.path.join(run, "frames.txt"), os.path.join(run, "rss")
        cmd = ["/usr/bin/time", "-f", "%M", "-o", rss, self.game, "--headless", "--autoplay", "--levels", "1",
               "--frame-times", times, "--save-dir", os.path.join(run, "save"), "--data-dir", self.data]
        timed(cmd, env, self.root)
        phases = {}
        with open(times) as f:
            for line in f:
                if line.startswith("#"):
                    continue
                frame, _cpu, present, phase = line.split()
                if int(frame) >= 10:  # past the first frames' shader compiles
                    phases.setdefault(phase, []).append(float(present))
        with open(rss) as f:
            peak_mb = int(f.read().split()[-1]) / 1024
        return {k: statistics.median(v) for k, v in phases.items()}, peak_mb

    def frames(self):
        env = self.env("offscreen")
        game, cubes, clear, peaks = {}, [], [], []
        for i in range(self.args.frame_runs):
            medians, peak = self.level_run(env, i)
            for phase, m in medians.items():
                game.setdefault(phase, []).append(m)
            peaks.append(peak)
            cubes.append(self.floor_frames("cubes", env))
            clear.append(self.floor_frames("clear-frames", env))
        ms = lambda v: f"{v:.1f}"
        cm, km = statistics.median(cubes), statistics.median(clear)
        for phase in ("grid", "fall", "finish"):
            if phase not in game:
                raise Failure(f"the played level had no {phase} phase")
            v = game[phase]
            m = statistics.median(v)
            self.row(f"level 1 frame, {phase}", f"{m:.2f} ms {spread(v, ms)}",
                     f"300 cubes {cm:.2f} ms {spread(cubes, ms)}, clear {km:.2f} ms", m / cm, BUDGET_FRAME, "3")
        pm = statistics.median(peaks)
        self.row("peak resident memory, level 1 rendered", f"{pm:.1f} MB {spread(peaks, lambda v: f'{v:.0f}')}",
                 f"budget {BUDGET_PEAK_MB:.0f} MB", pm / BUDGET_PEAK_MB, 1.0, "1")

    # The suite's own figures, through a file: the game's log shares stdout.
    def bench_json(self, program, pattern):
        report = os.path.join(self.scratch, "bench.json")
        out = subprocess.run([program, f"--benchmark_filter={pattern}", f"--benchmark_out={report}",
                              "--benchmark_out_format=json"], env=self.env("offscreen"), capture_output=True, text=True)
        if out.returncode != 0:
            raise Failure(f"{os.path.basename(program)} exited with {out.returncode}: {out.stderr.strip()[-300:]}")
        try:
            with open(report) as f:
                found = json.load(f)["benchmarks"]
        except (OSError, ValueError, KeyError):
            found = []
        if not found:
            raise Failure(f"{os.path.basename(program)} ran no benchmark matching {pattern}")
        return found

    def headless(self):
        runs = []
        for _ in range(3):
            for b in self.bench_json(self.game_bench, "BM_HeadlessFrameFalling/"):
                if "error_occurred" in b:
                    raise Failure(f"game_bench: {b.get('error_message')}")
                runs.append(b["median_us"])
        m = statistics.median(runs)
        self.row("headless frame, fused item falling", f"{m:.1f} us {spread(runs, lambda v: f'{v:.0f}')}",
                 f"budget {BUDGET_HEADLESS_US:.0f} us", m / BUDGET_HEADLESS_US, 1.0, "1")

    def save(self):
        ours, ref = [], []
        for _ in range(3):
            got = {b["name"]: b for b in self.bench_json(self.save_bench, "EncodeDecodeDefaultSave")}
            peer = got.get("BM_PlatformEncodeDecodeDefaultSave/iterations:1/manual_time")
            if not peer or "error_occurred" in peer:
                raise Failure("save_bench: the reference serializer's peer did not run (mono and mcs)")
            ours.append(got["BM_EncodeDecodeDefaultSave"]["real_time"] / 1e3)
            ref.append((peer["encode_ns"] + peer["decode_ns"]) / 1e3)
        om, rm = statistics.median(ours), statistics.median(ref)
        us = lambda v: f"{v:.1f}"
        self.row("save round trip (encode + decode)", f"{om:.2f} us {spread(ours, us)}",
                 f"reference {rm:.1f} us {spread(ref, us)}", om / rm, BUDGET_SAVE, "0.05")

    def print(self):
        widths = [max(len(r[i]) for r in self.rows) for i in range(3)]
        for r in self.rows:
            print("  ".join(r[i].ljust(widths[i]) for i in range(3)) + "  " + r[3])


def main(argv):
    args = parse(argv)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    only = set(args.only or ["startup", "frames", "headless", "save"])
    scratch = tempfile.mkdtemp(prefix="forgefall-compare-")
    c = Compare(args, root, scratch)
    print(f"load before: {load()}")
    try:
        if "startup" in only:
            with Xvfb() as x:
                c.startup("Xvfb", c.env("x11", x.display))
            c.startup("offscreen", c.env("offscreen"))
        if "frames" in only:
            c.frames()
        if "headless" in only:
            c.headless()
        if "save" in only:
            c.save()
    except Failure as e:
        c.print()
        print(f"bench/run --compare: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"load after:  {load()}")
    print(f"medians of {args.runs} start-ups and {args.frame_runs} played levels a side, interleaved; "
          "[lowest-highest run]")
    c.print()
    if c.missed:
        print(f"bench/run --compare: over budget: {', '.join(c.missed)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
