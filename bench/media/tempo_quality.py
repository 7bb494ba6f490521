#!/usr/bin/env python3
"""How faithful the live tempo sounds: the re-timing bench's speech, music and 440 Hz tone played
at a rate by our media window and by mpv (--no-video --speed=RATE), recorded from the sink's
monitor, and measured with the re-timing bench's measures: log-spectral distance against the
input (the recording's frames against the input's at t * rate) and the pitch of the tone in cents.

    tempo_quality.py PLAYER WORKDIR [--rates 1.25,0.8]

PLAYER is bench_tempo_play. Runs on the test bed's PulseAudio (PULSE_SERVER), whose default sink
is ci_sink at 48 kHz: the recording is brought back to the fixtures' 44.1 kHz with sox, and the
silence before and after the sound is cut off before measuring.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "stretch", "quality"))
import quality  # noqa: E402  (the re-timing bench's fixtures and measures)

MONITOR = "ci_sink.monitor"
GOAL_LSD_DB = 3.0
GOAL_CENTS = 5.0


def record_while(play, dst):
    """Records the monitor (48 kHz stereo) while `play` runs, then brings it to 44.1 kHz."""
    raw = dst + ".48k.wav"
    rec = subprocess.Popen(["parecord", "-d", MONITOR, "--rate=48000", "--channels=2", "--format=s16le",
                            "--file-format=wav", raw], stderr=subprocess.PIPE)
    try:
        time.sleep(0.3)  # parecord connects before the player's first sound
        subprocess.run(play, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(0.5)  # the sink's last buffer
    finally:
        rec.send_signal(signal.SIGINT)
        rec.wait(timeout=10)
    quality.run(["sox", raw, "-r", str(quality.RATE), "-b", "16", dst])
    return trim(quality.read_wav(dst))


def trim(x):
    """The recording from its first to its last sample above 50 dB under its loudest."""
    level = np.abs(x).max(axis=1)
    loud = np.nonzero(level > level.max() * 10 ** (-50 / 20))[0]
    return x[loud[0]:loud[-1] + 1] if len(loud) else x


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("player")
    ap.add_argument("work")
    ap.add_argument("--rates", default="1.25,0.8")
    args = ap.parse_args()
    rates = [float(r) for r in args.rates.split(",")]
    fx = quality.make_fixtures(args.work)
    inputs = {k: quality.read_wav(fx[k]) for k in ("speech", "music", "tone")}

    methods = [("ours", lambda f, r: [args.player, f, f"{r}"])]
    if shutil.which("mpv"):
        methods.append(("mpv", lambda f, r: ["mpv", "--no-config", "--no-video", "--no-terminal", "--ao=pulse",
                                             f"--speed={r}", f]))
    else:
        print("mpv is not installed: our figures only", file=sys.stderr)

    rows = []
    for name, command in methods:
        res = {}
        for r in rates:
            heard = {k: record_while(command(fx[k], r), os.path.join(args.work, f"{name}-{r}-{k}.wav"))
                     for k in inputs}
            factor = 1.0 / r  # the re-timing bench's factor: output length / input length
            res[r] = {
                "speech": quality.log_spectral_distance(inputs["speech"], heard["speech"], factor),
                "music": quality.log_spectral_distance(inputs["music"], heard["music"], factor),
                "pitch": quality.pitch_cents(heard["tone"]),
                "length": len(heard["tone"]) / quality.RATE / (len(inputs["tone"]) / quality.RATE / r),
            }
        rows.append((name, res))

    measures = [
        ("log-spectral distance, speech (dB)", lambda m: f"{m['speech']:.1f}"),
        ("log-spectral distance, music (dB)", lambda m: f"{m['music']:.1f}"),
        ("pitch of 440 Hz (cents)", lambda m: f"{m['pitch']:+.2f}".replace("-", "−")),
        ("tone's length heard / expected", lambda m: f"{m['length']:.3f}"),
    ]
    label = " / ".join(f"{r:g}" for r in rates)
    quality.print_table(f"measure (rate {label})", rows, rates, measures)

    ours = rows[0][1]
    worst_lsd = max(max(ours[r]["speech"], ours[r]["music"]) for r in rates)
    worst_cents = max(abs(ours[r]["pitch"]) for r in rates)
    print(f"ours: worst log-spectral distance {worst_lsd:.1f} dB (goal at most {GOAL_LSD_DB:g}): "
          f"{'met' if worst_lsd <= GOAL_LSD_DB else 'missed'}; worst pitch {worst_cents:.2f} cents "
          f"(goal within {GOAL_CENTS:g}): {'met' if worst_cents <= GOAL_CENTS else 'missed'}")


if __name__ == "__main__":
    main()
