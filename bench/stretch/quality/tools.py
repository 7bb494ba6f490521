"""The methods: each re-times a WAV file by a factor (output length over input length) into a WAV
file at the input's rate. The peers take a tempo, 1 / factor."""

import os
import resource
import shutil

import numpy as np

from wavfile import read_wav, run, write_wav


def naive(src, dst, factor):
    """20 ms pieces laid end to end, each taken from the input at the output's time / factor."""
    x, rate = read_wav(src)
    piece = int(0.02 * rate)
    n = int(len(x) * factor)
    out = np.zeros((n, x.shape[1]))
    for o in range(0, n, piece):
        i = int(o / factor)
        m = min(piece, n - o, len(x) - i)
        if m > 0:
            out[o:o + m] = x[i:i + m]
    write_wav(dst, out, rate)


def plyra(tool, flags):
    def go(src, dst, factor):
        x, rate = read_wav(src)
        raw = dst + ".pcm"
        run([tool] + flags + [src, raw, f"{factor}", "0", str(max(1, len(x) // rate))])
        data = np.fromfile(raw, dtype="<i2")
        os.remove(raw)
        # --classic reads the file whole, header and all, as one stream: its 44 header bytes are 22
        # samples, so the channels stay in their places.
        ch = x.shape[1]
        write_wav(dst, data[: len(data) // ch * ch].reshape(-1, ch).astype(np.float64), rate)
    return go


def tempo(factor):
    return 1.0 / factor


# (key, title, program, kind): kind "wsola" marks the peers that copy the waveform in pieces, as
# the player's form does; Rubber Band is a phase vocoder.
METHODS = [
    ("player", "player's form", None, "ours"),
    ("classic", "--classic", None, "ours"),
    ("naive", "20 ms pieces", None, "other"),
    ("soundstretch", "soundstretch", "soundstretch", "wsola"),
    ("sox", "sox tempo", "sox", "wsola"),
    ("ffmpeg", "ffmpeg atempo", "ffmpeg", "wsola"),
    ("r2", "Rubber Band R2", "rubberband", "vocoder"),
    ("r3", "Rubber Band R3", "rubberband", "vocoder"),
]
TITLES = {k: t for k, t, _, _ in METHODS}
WSOLA = [k for k, _, _, kind in METHODS if kind == "wsola"]


def available(keys):
    """The keys whose program is installed (the others are named on standard error)."""
    out = []
    for key, title, program, _ in METHODS:
        if key not in keys:
            continue
        if program and not shutil.which(program):
            print(f"{program} is not installed: {title} left out", flush=True, file=__import__("sys").stderr)
            continue
        out.append(key)
    return out


def runner(key, tool):
    if key == "player":
        return plyra(tool, [])
    if key == "classic":
        return plyra(tool, ["--classic"])
    if key == "naive":
        return naive
    if key == "soundstretch":
        return lambda s, d, f: run(["soundstretch", s, d, f"-tempo={(tempo(f) - 1) * 100:.4f}"])
    if key == "sox":
        return lambda s, d, f: run(["sox", "-R", s, d, "tempo", f"{tempo(f):.6f}"])
    if key == "ffmpeg":
        return lambda s, d, f: run(["ffmpeg", "-v", "error", "-y", "-i", s, "-filter:a", f"atempo={tempo(f):.6f}",
                                    "-c:a", "pcm_s16le", d])
    if key == "r2":
        return lambda s, d, f: run(["rubberband", "-q", "-2", "-t", f"{f}", s, d])
    if key == "r3":
        return lambda s, d, f: run(["rubberband", "-q", "-3", "-t", f"{f}", s, d])
    raise KeyError(key)


def timed(go, src, dst, factor):
    """Runs one method; returns the CPU seconds (user + system) its programs took."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    go(src, dst, factor)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
