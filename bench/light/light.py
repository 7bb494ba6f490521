#!/usr/bin/env python3
"""How light the whole player is, beside the lightest peers, on the sound server it is given.

Each figure is measured on the real program under a private X server and session bus, pinned to
one core, in paired rounds that alternate which side goes first:

  idle       nothing opened, 10 s: CPU of the process and its RSS; a bare Qt window beside it
  mp3, flac  a 60 s file playing (`plyra FILE`): CPU and RSS of the process and the sound
             server's CPU; Audacious (headless), gst-play-1.0 and mpv beside it
  raw        a 60 s raw PCM file in the window's own format (8 kHz mono 16-bit): CPU of the
             process, of its sound path alone (every thread but the window's), RSS and the
             server's CPU; aplay beside it
  record     a take (the Rec button): CPU of the process and the server's; arecord beside it
  handover   a second start handing a tone to the running window: the second process's wall
             time and CPU, and the time until the tone is heard on the sink's monitor; the same
             with Audacious's own second start

CPU is the scheduler's own count of each live thread's time (/proc/PID/task/TID/schedstat), so
that fractions of a percent are seen; a thread that starts and ends inside the window is missed.

Usage: light.py PLYRA BARE_WINDOW LAYOUT_POINT WORK [--rounds N] [--seconds S] [--only a,b]
The sound server is the one PULSE_SERVER names (bench/light/run.sh starts the test bed's).
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

CORE = "3"  # the core every measured process is pinned to


def task_seconds(pid, tid):
    """Time on a CPU of one thread, in nanoseconds' precision (the scheduler's own count)."""
    try:
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            return int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        return 0.0


def threads_cpu(pid, skip_main=False):
    """CPU seconds of the live threads of `pid` (all, or all but the first: the window's)."""
    if pid is None:
        return 0.0
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return 0.0
    return sum(task_seconds(pid, tid) for tid in tids if not (skip_main and tid == str(pid)))


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def server_pid():
    runtime = os.environ.get("PULSE_RUNTIME_PATH", "")
    try:
        with open(os.path.join(runtime, "pid")) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


class Session:
    """A private X server and session bus, the environment the programs run in."""

    def __init__(self, work):
        self.work = work
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile", "--print-pid=1",
                              "--print-address=1"], capture_output=True, text=True, check=True).stdout.split("\n")
        self.bus_pid = int(out[1])
        runtime = os.path.join(work, "xdg")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=":" + display, DBUS_SESSION_BUS_ADDRESS=out[0], XDG_RUNTIME_DIR=runtime,
                        QT_QPA_PLATFORM="xcb", QT_FONT_DPI="96", HOME=work)
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        os.kill(self.bus_pid, signal.SIGTERM)
        self.xvfb.terminate()
        self.xvfb.wait()

    def start(self, argv, cwd=None):
        # What a program says goes to one log, shown when it ends early.
        with open(os.path.join(self.work, "programs.log"), "a") as log:
            return subprocess.Popen(["taskset", "-c", CORE] + argv, env=self.env, cwd=cwd or self.work,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def measure(process, settle, seconds):
    """CPU (% of a core) of the process, of its threads but the first, the server's, and RSS."""
    time.sleep(settle)
    server = server_pid()
    c0, t0, s0, w0 = threads_cpu(process.pid), threads_cpu(process.pid, True), threads_cpu(server), time.monotonic()
    peak = 0.0
    end = w0 + seconds
    while time.monotonic() < end:
        peak = max(peak, rss_mb(process.pid))
        time.sleep(0.25)
    wall = time.monotonic() - w0
    alive = process.poll() is None
    result = {
        "cpu": 100 * (threads_cpu(process.pid) - c0) / wall,
        "path": 100 * (threads_cpu(process.pid, True) - t0) / wall,
        "server": 100 * (threads_cpu(server) - s0) / wall,
        "rss": peak,
        "alive": alive,
    }
    return result


def click(session, title, point):
    wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title], env=session.env,
                         capture_output=True, text=True, timeout=20).stdout.split()[0]
    x, y = point
    subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), str(y), "click", "1"], env=session.env, check=True)


class Monitor:
    """The sink's monitor, read as it plays: the time at which a sound was first heard."""
    RATE = 48000

    def __init__(self):
        self.proc = subprocess.Popen(["parec", "--raw", "--rate", str(self.RATE), "--channels=1", "--format=s16le",
                                      "--latency-msec=5", "-d", "@DEFAULT_MONITOR@"], stdout=subprocess.PIPE)
        self.loud_at = None
        self.armed_at = None
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        import array
        while True:
            chunk = self.proc.stdout.read1(4096) if hasattr(self.proc.stdout, "read1") else self.proc.stdout.read(4096)
            now = time.monotonic()
            if not chunk:
                return
            samples = array.array("h", chunk[: len(chunk) // 2 * 2])
            with self.lock:
                if self.armed_at is None or self.loud_at is not None:
                    continue
                for i, v in enumerate(samples):
                    if abs(v) > 1000:
                        # The chunk arrived when its last sample had been played.
                        self.loud_at = now - (len(samples) - i) / self.RATE
                        break

    def arm(self):
        with self.lock:
            self.armed_at = time.monotonic()
            self.loud_at = None

    def heard(self, timeout=5.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                if self.loud_at is not None:
                    return self.loud_at
            time.sleep(0.005)
        return None

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def make_fixtures(work):
    def sox(*args):
        subprocess.run(["sox", "-q", "-n", *args], check=True)
    wav = os.path.join(work, "music.wav")
    sox("-r", "44100", "-c", "2", "-b", "16", wav, "synth", "60", "sine", "220", "sine", "330", "vol", "0.3")
    files = {"wav": wav, "mp3": os.path.join(work, "music.mp3"), "flac": os.path.join(work, "music.flac"),
             "raw": os.path.join(work, "speech.pcm"), "tone": os.path.join(work, "tone.wav")}
    subprocess.run(["lame", "--quiet", wav, files["mp3"]], check=True)
    subprocess.run(["sox", "-q", wav, files["flac"]], check=True)
    sox("-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", files["raw"], "synth", "60", "sine",
        "440", "vol", "0.3")
    sox("-r", "48000", "-c", "1", "-b", "16", files["tone"], "synth", "3", "sine", "660", "vol", "0.5")
    return files


def peers_of(kind, files):
    f = files.get(kind)
    return {
        "mp3": {"audacious": ["audacious", "-H", f], "gst-play": ["gst-play-1.0", "-q", f],
                "mpv": ["mpv", "--no-video", "--really-quiet", f]},
        "flac": {"audacious": ["audacious", "-H", f], "gst-play": ["gst-play-1.0", "-q", f],
                 "mpv": ["mpv", "--no-video", "--really-quiet", f]},
        "raw": {"aplay": ["aplay", "-q", "-t", "raw", "-f", "S16_LE", "-r", "8000", "-c", "1", f]},
        "record": {"arecord": ["arecord", "-q", "-f", "S16_LE", "-r", "22050", "-c", "1", "take.wav"]},
    }.get(kind, {})


def run_round(session, args, kind, files, order):
    """One round of a kind: every side once, in `order`; {side: measurement}."""
    out = {}
    for side in order:
        if side == "plyra":
            argv = [args.plyra] + ([files[kind]] if kind in ("mp3", "flac", "raw") else [])
            p = session.start(argv)
            if kind == "record":
                time.sleep(1.5)
                click(session, "ZAL PROJECT$", args.rec_point)
            out[side] = measure(p, 3, args.seconds)
            stop(p)
        elif side == "bare Qt window":
            p = session.start([args.bare])
            out[side] = measure(p, 3, args.seconds)
            stop(p)
        else:
            p = session.start(peers_of(kind, files)[side])
            out[side] = measure(p, 3, args.seconds)
            stop(p)
        # Settle between sides, so one's tail is not in the other's figures.
        time.sleep(0.5)
    return out


def handover_round(session, args, files, monitor, who):
    if who == "plyra":
        first = session.start([args.plyra])
        second_argv = ["taskset", "-c", CORE, args.plyra, files["tone"]]
    else:
        first = session.start(["audacious", "-H"])
        second_argv = ["taskset", "-c", CORE, "audacious", files["tone"]]
    time.sleep(3)
    monitor.arm()
    t0 = time.monotonic()
    p = subprocess.Popen(second_argv, env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    exited = time.monotonic() - t0
    heard = monitor.heard()
    stop(first)
    time.sleep(0.5)
    return {"wall": 1000 * exited, "cpu": 1000 * (usage.ru_utime + usage.ru_stime),
            "heard": 1000 * (heard - t0) if heard else float("nan"), "status": os.waitstatus_to_exitcode(status)}


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("plyra")
    ap.add_argument("bare")
    ap.add_argument("layout_point")
    ap.add_argument("work")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--only", default="idle,mp3,flac,raw,record,handover")
    args = ap.parse_args()
    args.plyra, args.bare, args.layout_point = (os.path.abspath(p) for p in (args.plyra, args.bare, args.layout_point))
    kinds = args.only.split(",")
    args.rec_point = subprocess.run([args.layout_point, "rec"], capture_output=True, text=True,
                                    check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                                         QT_FONT_DPI="96")).stdout.split()
    files = make_fixtures(args.work)
    session = Session(args.work)
    try:
        with open("/proc/loadavg") as f:
            print(f"load average before: {' '.join(f.read().split()[:3])}")
        for kind in [k for k in kinds if k != "handover"]:
            sides = ["plyra"] + (["bare Qt window"] if kind == "idle" else list(peers_of(kind, files)))
            rounds = []
            for r in range(args.rounds):
                order = sides if r % 2 == 0 else list(reversed(sides))
                rounds.append(run_round(session, args, kind, files, order))
            report(kind, sides, rounds)
        if "handover" in kinds:
            monitor = Monitor()
            results = {"plyra": [], "audacious": []}
            for r in range(args.rounds * 3):
                for who in (["plyra", "audacious"] if r % 2 == 0 else ["audacious", "plyra"]):
                    results[who].append(handover_round(session, args, files, monitor, who))
            monitor.close()
            print("\n| second start (medians of %d) | exits after | its CPU | heard after |" % (args.rounds * 3))
            print("|---|---|---|---|")
            for who, rs in results.items():
                print(f"| {who} | {median([x['wall'] for x in rs]):.1f} ms | {median([x['cpu'] for x in rs]):.1f} ms | "
                      f"{median([x['heard'] for x in rs]):.1f} ms |")
        with open("/proc/loadavg") as f:
            print(f"\nload average after: {' '.join(f.read().split()[:3])}")
    finally:
        session.close()
        log = os.path.join(args.work, "programs.log")
        if os.path.exists(log) and os.path.getsize(log) > 0:
            with open(log, errors="replace") as f:
                print("\nwhat the programs said:\n" + f.read()[-3000:])


def report(kind, sides, rounds):
    print(f"\n### {kind} (medians of {len(rounds)} rounds; CPU in % of one core)")
    print("| side | process CPU | sound path CPU | server CPU | RSS | plyra's CPU over this |")
    print("|---|---|---|---|---|---|")
    ours = median([r["plyra"]["cpu"] for r in rounds])
    for side in sides:
        cpu = median([r[side]["cpu"] for r in rounds])
        path = median([r[side]["path"] for r in rounds])
        server = median([r[side]["server"] for r in rounds])
        rss = median([r[side]["rss"] for r in rounds])
        dead = [r[side] for r in rounds if not r[side]["alive"]]
        note = " (ended early)" if dead else ""
        ratio = ours / cpu if cpu > 0 else float("nan")
        print(f"| {side}{note} | {cpu:.3f} % | {path:.3f} % | {server:.3f} % | {rss:.1f} MB | "
              f"{'—' if side == 'plyra' else f'{ratio:.2f} ×'} |")


if __name__ == "__main__":
    sys.exit(main())
