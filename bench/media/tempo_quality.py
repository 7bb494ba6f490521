#!/usr/bin/env python3
"""What the live tempo and pitch sound like on the sink's monitor, beside the peers, on the real
recordings of the re-timing bench (bench/stretch/quality: cut from Debian's packages at run time).

    tempo_quality.py PLAYER WORK CACHE SERVERS [--rates 0.5,0.83,1.21,2.0] [--items a,b]
                     [--shifts 7,-5] [--quality-dir DIR]

PLAYER is bench_tempo_play. SERVERS is the folder of the test bed's PulseAudio servers (s0, s1,
...; scripts/lib/testbed.sh): the plays run at the same time, one on each server, each recorded
from its own sink's monitor (48 kHz stereo), brought back to the item's rate with sox and cut to
where its sound is. Tempo: ours (bench_tempo_play FILE RATE), mpv (--no-video --speed=RATE) and
scaletempo (playbin with GStreamer's scaletempo as its audio filter and a seek at the rate: the
pipeline gst-play-1.0 builds, whose rate only its keys change; bench_tempo_play --scaletempo plays
it). Measured against the item at factor 1 / rate with the re-timing bench's measures (LSD, mel
LSD, onset recall). Pitch: ours (bench_tempo_play FILE 1.0 SEMITONES, from the monitor) and Rubber
Band's command line (rubberband -p SEMITONES, its file played at rate 1.0 through the same sink),
each against the item played faster by
the ratio (sox speed: pitch and tempo together, the ideal shift's spectrum and onsets) at factor
ratio: the pitch error in cents, LSD, mel LSD and onset recall.
"""

import argparse
import os
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

ITEMS = "orchestra,choir,pluck,drums,electronic,woman,man"


def server_env(folder):
    env = dict(os.environ)
    env.update(PULSE_RUNTIME_PATH=folder, PULSE_STATE_PATH=os.path.join(folder, "state"),
               PULSE_SERVER="unix:" + os.path.join(folder, "native"), PULSE_COOKIE=os.path.join(folder, "cookie"))
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def trim(x, floor_db=-50):
    """x from its first to its last frame above floor_db under its loudest."""
    level = np.abs(x).max(axis=1)
    loud = np.nonzero(level > level.max() * 10 ** (floor_db / 20))[0]
    return x[loud[0]:loud[-1] + 1] if len(loud) else x


def record_while(play, dst, rate, env, wavfile):
    """Records the server's monitor while `play` runs; the recording at `rate`, cut to its sound."""
    raw = dst + ".48k.wav"
    rec = subprocess.Popen(["parecord", "-d", "ci_sink.monitor", "--rate=48000", "--channels=2", "--format=s16le",
                            "--file-format=wav", raw], env=env, stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.3)  # parecord connects before the player's first sound
        subprocess.run(play, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(0.5)  # the sink's last buffer
    finally:
        rec.send_signal(signal.SIGINT)
        rec.wait(timeout=10)
    wavfile.run(["sox", raw, "-r", str(rate), "-b", "16", dst, "rate", "-v"])
    os.remove(raw)
    y, _ = wavfile.read_wav(dst)
    return trim(y)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("work")
    ap.add_argument("cache")
    ap.add_argument("servers")
    ap.add_argument("--rates", default="0.5,0.83,1.21,2.0")
    ap.add_argument("--items", default=ITEMS)
    ap.add_argument("--shifts", default="7,-5")
    ap.add_argument("--quality-dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                          "stretch", "quality"))
    args = ap.parse_args()
    sys.path.insert(0, os.path.abspath(args.quality_dir))
    import measures  # the re-timing bench's measures
    import recordings
    import wavfile

    rates = [float(r) for r in args.rates.split(",")]
    shifts = [int(s) for s in args.shifts.split(",")] if args.shifts else []
    wanted = args.items.split(",")
    items = [i for i in recordings.make_items(args.cache, os.path.join(args.cache, "items")) if i[0] in wanted]
    servers = sorted(os.path.join(args.servers, d) for d in os.listdir(args.servers) if d.startswith("s"))
    os.makedirs(args.work, exist_ok=True)

    players = {
        "ours": lambda f, r: [args.player, f, f"{r}"],
        "mpv": lambda f, r: ["mpv", "--no-config", "--no-video", "--no-terminal", "--ao=pulse", f"--speed={r}", f],
        "scaletempo": lambda f, r: [args.player, "--scaletempo", f, f"{r}"],
    }
    jobs = []
    for name, path, in ((n, p) for n, _, p in items):
        for r in rates:
            for who in players:
                jobs.append(("tempo", who, name, path, r))
        for s in shifts:
            jobs.append(("pitch", "ours", name, path, s))
            jobs.append(("pitch", "rubberband", name, path, s))

    free = list(servers)

    def one(job):
        kind, who, name, path, value = job
        x, rate = wavfile.read_wav(path)
        dst = os.path.join(args.work, f"{kind}-{who}-{name}-{value}.wav")
        if kind == "tempo":
            server = free.pop()
            try:
                y = record_while(players[who](path, value), dst, rate, server_env(server), wavfile)
            finally:
                free.append(server)
            return job, measures.measure_recording(trim(x), y, rate, 1.0 / value)
        ratio = 2 ** (value / 12)
        ref = dst + ".ref.wav"
        wavfile.run(["sox", path, "-b", "16", ref, "speed", f"{ratio:.9f}", "rate", "-v", str(rate)])
        xr, _ = wavfile.read_wav(ref)
        if who == "ours":
            server = free.pop()
            try:
                y = record_while([args.player, path, "1.0", str(value)], dst, rate, server_env(server), wavfile)
            finally:
                free.append(server)
        else:
            # Rubber Band writes a file: it is heard through the same sink, played at rate 1.0
            # (which passes it through untouched).
            made = dst + ".rubberband.wav"
            wavfile.run(["rubberband", "-q", "-p", str(value), path, made])
            server = free.pop()
            try:
                y = record_while([args.player, made, "1.0"], dst, rate, server_env(server), wavfile)
            finally:
                free.append(server)
        return job, measures.measure_recording(trim(xr), y, rate, ratio)

    # Each play takes a server of its own.
    with ThreadPoolExecutor(max_workers=len(servers)) as pool:
        results = list(pool.map(one, jobs))

    def mean(kind, who, value, key):
        v = [m[key] for (k, w, _, _, val), m in results if k == kind and w == who and val == value
             and not np.isnan(m[key])]
        return float(np.mean(v)) if v else float("nan")

    n = len(items)
    print(f"Tempo on the sink's monitor, mean of {n} recordings ({', '.join(i[0] for i in items)})")
    print()
    print("| measure | rate | ours | mpv | scaletempo (gst-play's) | ours ≤ mpv |")
    print("|---|---|---|---|---|---|")
    for key, label, better in (("lsd", "LSD (dB)", "low"), ("mel", "mel LSD (dB)", "low"),
                               ("recall", "onset recall", "high")):
        for r in rates:
            o, m, s = (mean("tempo", w, r, key) for w in ("ours", "mpv", "scaletempo"))
            met = o <= m + 1e-9 if better == "low" else o >= m - 1e-9
            print(f"| {label} | {r:g} | {o:.3f} | {m:.3f} | {s:.3f} | {'met' if met else 'missed'} |")
    if shifts:
        print()
        print(f"Pitch alone (tempo kept) against Rubber Band's command line, mean of {n} recordings; each")
        print("against the item played faster by the ratio (sox speed)")
        print()
        print("| measure | semitones | ours | rubberband -p | ours ≤ Rubber Band |")
        print("|---|---|---|---|---|")
        for key, label, better in (("shift", "pitch error (cents)", "low"), ("lsd", "LSD (dB)", "low"),
                                   ("mel", "mel LSD (dB)", "low"), ("recall", "onset recall", "high")):
            for s in shifts:
                o, rb = mean("pitch", "ours", s, key), mean("pitch", "rubberband", s, key)
                met = o <= rb + 1e-9 if better == "low" else o >= rb - 1e-9
                print(f"| {label} | {s:+d} | {o:.3f} | {rb:.3f} | {'met' if met else 'missed'} |")
    print()
    print("Per recording:")
    for (kind, who, name, _, value), m in sorted(results, key=lambda r: (r[0][0], r[0][4], r[0][2], r[0][1])):
        print(f"  {kind} {value:g} {name:12s} {who:11s} lsd {m['lsd']:.2f} mel {m['mel']:.2f} "
              f"recall {m['recall']:.2f} shift {m['shift']:.2f}")


if __name__ == "__main__":
    main()
