#!/usr/bin/env python3
"""How faithful the speed change is, beside the peers: log-spectral distance on speech and music,
the clicks of a click train kept and how sharp, stereo crosstalk, pitch and length, for output
1.33 and 0.8 times as long.

    quality.py TOOL WORKDIR [--only NAME,...] [--factors 1.33,0.8]

TOOL is plyra-stretch. The fixtures are made in WORKDIR with sox and espeak-ng (the click train,
the tones and the naive splice are computed here). Every method is asked for the same job; a
method whose program is missing is left out of the table.
"""

import argparse
import os
import shutil
import subprocess
import sys
import wave

import numpy as np

RATE = 44100


# ------------------------------------------------------------------------------------------------
# Files


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        ch = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.reshape(-1, ch).astype(np.float64)


def write_wav(path, samples):
    samples = np.asarray(samples)
    if samples.ndim == 1:
        samples = samples[:, None]
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(np.clip(np.round(samples), -32768, 32767).astype("<i2").tobytes())


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


# ------------------------------------------------------------------------------------------------
# Fixtures, all 44.1 kHz 16-bit


def make_fixtures(work):
    fx = {}
    # Speech: espeak-ng's voice, resampled, mono.
    text = ("The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
            "and the shells she sells are surely sea shells. Peter Piper picked a peck of pickled peppers.")
    raw = os.path.join(work, "speech-22k.wav")
    run(["espeak-ng", "-v", "en", "-s", "150", "-w", raw, text])
    fx["speech"] = os.path.join(work, "speech.wav")
    run(["sox", "-R", raw, "-r", str(RATE), "-b", "16", "-c", "1", fx["speech"], "gain", "-n", "-3"])

    # Music: plucked chords, noise bursts and pink noise, stereo.
    parts = []
    chords = [("C3", "E3", "G3"), ("A2", "C3", "E3"), ("F2", "A2", "C3"), ("G2", "B2", "D3")]
    for i, (a, b, c) in enumerate(chords * 2):
        p = os.path.join(work, f"chord{i}.wav")
        run(["sox", "-R", "-n", "-r", str(RATE), "-b", "16", "-c", "2", p, "synth", "1.0", "pluck", a, "pluck", b,
             "pluck", c, "pluck", c, "remix", "1,2v0.5", "3,4v0.5", "gain", "-n", "-6"])
        parts.append(p)
        if i % 2 == 1:
            q = os.path.join(work, f"burst{i}.wav")
            run(["sox", "-R", "-n", "-r", str(RATE), "-b", "16", "-c", "2", q, "synth", "0.08", "whitenoise",
                 "fade", "0", "0.08", "0.07", "gain", "-n", "-8", "pad", "0", "0.12"])
            parts.append(q)
    pink = os.path.join(work, "pink.wav")
    run(["sox", "-R", "-n", "-r", str(RATE), "-b", "16", "-c", "2", pink, "synth", "2", "pinknoise", "gain", "-n", "-12"])
    parts.append(pink)
    fx["music"] = os.path.join(work, "music.wav")
    run(["sox"] + parts + [fx["music"]])

    # Click train: 50 bursts of 2 ms noise every 200 ms over noise 50 dB under them, mono.
    rng = np.random.default_rng(18)
    n = int(RATE * (0.1 + 50 * 0.2))
    s = rng.normal(0.0, 1.0, n) * 16000 * 10 ** (-50 / 20) / 3
    click = int(0.002 * RATE)
    for k in range(50):
        at = int(RATE * (0.1 + 0.2 * k))
        s[at:at + click] += np.clip(rng.normal(0.0, 1.0, click) * 8000, -24000, 24000)
    fx["clicks"] = os.path.join(work, "clicks.wav")
    write_wav(fx["clicks"], s)

    # A 440 Hz tone, mono, and a stereo pair of tones apart: 440 Hz left, 1000 Hz right.
    t = np.arange(int(RATE * 6)) / RATE
    fx["tone"] = os.path.join(work, "tone.wav")
    write_wav(fx["tone"], 12000 * np.sin(2 * np.pi * 440 * t))
    fx["stereo"] = os.path.join(work, "stereo.wav")
    write_wav(fx["stereo"], np.stack([12000 * np.sin(2 * np.pi * 440 * t), 12000 * np.sin(2 * np.pi * 1000 * t)], 1))
    return fx


# ------------------------------------------------------------------------------------------------
# Methods: each re-times a WAV file by factor (output length / input length) into a WAV file.


def naive(src, dst, factor):
    """20 ms pieces laid end to end, each taken from the input at the output's time / factor."""
    x = read_wav(src)
    piece = int(0.02 * RATE)
    n = int(len(x) * factor)
    out = np.zeros((n, x.shape[1]))
    for o in range(0, n, piece):
        i = int(o / factor)
        m = min(piece, n - o, len(x) - i)
        if m > 0:
            out[o:o + m] = x[i:i + m]
    write_wav(dst, out)


def player(tool, flags):
    def go(src, dst, factor):
        channels = read_wav(src).shape[1]
        frames = read_wav(src).shape[0]
        length = max(1, frames // RATE)
        raw = dst + ".pcm"
        run([tool] + flags + [src, raw, f"{factor}", "0", str(length)])
        data = np.fromfile(raw, dtype="<i2")
        # --classic reads the file whole, header and all, as one stream: its 44 header bytes are 22
        # samples, so the channels stay in their places.
        ch = channels
        write_wav(dst, data[: len(data) // ch * ch].reshape(-1, ch).astype(np.float64))
    return go


def tempo(factor):
    return 1.0 / factor


METHODS = [
    ("player", "player's form", None),
    ("literal", "--classic", None),
    ("naive", "20 ms pieces", None),
    ("soundstretch", "soundstretch", "soundstretch"),
    ("sox", "sox tempo", "sox"),
    ("ffmpeg", "ffmpeg atempo", "ffmpeg"),
    ("r2", "Rubber Band R2", "rubberband"),
    ("r3", "Rubber Band R3", "rubberband"),
]


def method_runner(name, tool):
    if name == "player":
        return player(tool, [])
    if name == "literal":
        return player(tool, ["--classic"])
    if name == "naive":
        return naive
    if name == "soundstretch":
        return lambda s, d, f: run(["soundstretch", s, d, f"-tempo={(tempo(f) - 1) * 100:.4f}"])
    if name == "sox":
        return lambda s, d, f: run(["sox", "-R", s, d, "tempo", f"{tempo(f):.6f}"])
    if name == "ffmpeg":
        return lambda s, d, f: run(["ffmpeg", "-v", "error", "-y", "-i", s, "-filter:a", f"atempo={tempo(f):.6f}",
                                    "-c:a", "pcm_s16le", d])
    if name == "r2":
        return lambda s, d, f: run(["rubberband", "-q", "-2", "-t", f"{f}", s, d])
    if name == "r3":
        return lambda s, d, f: run(["rubberband", "-q", "-3", "-t", f"{f}", s, d])
    raise KeyError(name)


# ------------------------------------------------------------------------------------------------
# Measures


def mono(x):
    return x.mean(axis=1)


def spectra(x, hop):
    """Log power spectra (dB) of 20 ms Hann frames every `hop` samples, 50 Hz - 8 kHz, and each
    frame's energy (dB)."""
    n = int(0.02 * RATE)
    win = np.hanning(n)
    fft = 2048
    freqs = np.fft.rfftfreq(fft, 1.0 / RATE)
    band = (freqs >= 50) & (freqs <= 8000)
    starts = np.arange(0, max(1, len(x) - n), hop)
    idx = starts[:, None] + np.arange(n)[None, :]
    frames = np.pad(x, (0, n))[idx] * win
    p = np.abs(np.fft.rfft(frames, fft, axis=1))[:, band] ** 2 + 1e-12
    return 10 * np.log10(p), 10 * np.log10(p.sum(axis=1)), starts


def log_spectral_distance(src, out, factor):
    x, y = mono(src), mono(out)
    ms = RATE // 1000
    sx, ex, _ = spectra(x, ms)  # input frames on a 1 ms grid
    sy, ey, starts = spectra(y, 10 * ms)  # output frames every 10 ms
    floor = sx.max() - 80.0
    sx = np.maximum(sx, floor)
    sy = np.maximum(sy, floor)
    # One global lag d (ms): the output's energy contour against the input's at t / factor + d.
    t_out = starts / RATE * 1000.0  # ms
    base = np.round(t_out / factor).astype(int)
    best, d = -np.inf, 0
    exc = np.maximum(ex, ex.max() - 60)
    eyc = np.maximum(ey, ey.max() - 60)
    for lag in range(-100, 101):
        i = base + lag
        ok = (i >= 0) & (i < len(exc))
        if ok.sum() < len(i) // 2:
            continue
        a = eyc[ok] - eyc[ok].mean()
        b = exc[i[ok]] - exc[i[ok]].mean()
        c = (a * b).sum() / np.sqrt((a * a).sum() * (b * b).sum() + 1e-12)
        if c > best:
            best, d = c, lag
    loud = ey >= ey.max() - 40.0
    dist = []
    for k in np.nonzero(loud)[0]:
        c = base[k] + d
        lo, hi = max(0, c - 30), min(len(sx), c + 31)
        if lo >= hi:
            continue
        diff = sx[lo:hi] - sy[k][None, :]
        dist.append(np.sqrt((diff ** 2).mean(axis=1)).min())
    return float(np.mean(dist))


def clicks(out):
    y = mono(out)
    ms = RATE // 1000
    e = np.convolve(y * y, np.ones(ms), "same")
    thresh = e.max() * 10 ** (-12 / 10)
    # Peaks above the threshold, the highest first, at least 20 ms apart.
    cand = np.nonzero((e >= thresh) & (e >= np.roll(e, 1)) & (e >= np.roll(e, -1)))[0]
    cand = cand[np.argsort(-e[cand])]
    taken = []
    for c in cand:
        if all(abs(c - t) >= 20 * ms for t in taken):
            taken.append(c)
    sq = y * y
    sharp = []
    for c in taken:
        near = sq[max(0, c - 2 * ms):c + 2 * ms + 1].sum()
        wide = sq[max(0, c - 25 * ms):c + 25 * ms + 1].sum()
        sharp.append(near / wide)
    return len(taken), float(np.median(sharp)) if sharp else 0.0


def tone_power(x, hz):
    """Power of a narrow band around hz (±3 Hz) over the middle of x, Blackman-Harris window."""
    n = len(x)
    seg = x[n // 6: n - n // 6]
    w = np.blackman(len(seg))
    power = np.abs(np.fft.rfft(seg * w)) ** 2
    f = np.fft.rfftfreq(len(seg), 1.0 / RATE)
    return power[(f > hz - 3) & (f < hz + 3)].sum() + 1e-30


def crosstalk(out):
    left, right = out[:, 0], out[:, 1]
    a = tone_power(right, 440) / tone_power(left, 440)
    b = tone_power(left, 1000) / tone_power(right, 1000)
    return 10 * np.log10(max(a, b))


def pitch_cents(out):
    y = mono(out)
    seg = y[len(y) // 6: len(y) - len(y) // 6]
    w = np.hanning(len(seg))
    fft = 1 << 22
    magnitude = np.abs(np.fft.rfft(seg * w, fft))
    k = int(np.argmax(magnitude))
    a, b, c = np.log(magnitude[k - 1:k + 2])
    k = k + 0.5 * (a - c) / (a - 2 * b + c)
    hz = k * RATE / fft
    return 1200 * np.log2(hz / 440.0)


# ------------------------------------------------------------------------------------------------


def print_table(heading, columns, keys, measures):
    """Prints a Markdown table: a column for each (title, figures by key) of `columns`, a line for
    each (name, format of one key's figures) of `measures`, each cell the keys' figures joined by
    " / "."""
    print(f"| {heading} | " + " | ".join(t for t, _ in columns) + " |")
    print("|---|" + "---|" * len(columns))
    for name, fmt in measures:
        print(f"| {name} | " + " | ".join(" / ".join(fmt(res[k]) for k in keys) for _, res in columns) + " |")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("work")
    ap.add_argument("--only", default="")
    ap.add_argument("--factors", default="1.33,0.8")
    args = ap.parse_args()
    factors = [float(f) for f in args.factors.split(",")]
    only = set(filter(None, args.only.split(",")))
    fx = make_fixtures(args.work)
    inputs = {k: read_wav(v) for k, v in fx.items()}

    rows = []
    for name, title, program in METHODS:
        if only and name not in only:
            continue
        if program and not shutil.which(program):
            print(f"{program} is not installed: {title} left out", file=sys.stderr)
            continue
        go = method_runner(name, args.tool)
        res = {}
        try:
            for f in factors:
                outs = {}
                for k, path in fx.items():
                    dst = os.path.join(args.work, f"{name}-{f}-{k}.wav")
                    go(path, dst, f)
                    outs[k] = read_wav(dst)
                res[f] = {
                    "speech": log_spectral_distance(inputs["speech"], outs["speech"], f),
                    "music": log_spectral_distance(inputs["music"], outs["music"], f),
                    "clicks": clicks(outs["clicks"]),
                    "crosstalk": crosstalk(outs["stereo"]),
                    "pitch": pitch_cents(outs["tone"]),
                    "length": (len(outs["tone"]) - int(len(inputs["tone"]) * f)) / RATE * 1000.0,
                }
        except subprocess.CalledProcessError as e:
            print(f"{title} failed: {e.stderr.decode(errors='replace').strip()}", file=sys.stderr)
            continue
        rows.append((title, res))

    measures = [
        ("log-spectral distance, speech (dB)", lambda r: f"{r['speech']:.1f}"),
        ("log-spectral distance, music (dB)", lambda r: f"{r['music']:.1f}"),
        ("clicks of 50 found, median sharpness", lambda r: f"{r['clicks'][0]}, {r['clicks'][1]:.2f}"),
        ("stereo crosstalk (dB)", lambda r: f"{r['crosstalk']:.0f}".replace("-", "−")),
        ("pitch of 440 Hz (cents)", lambda r: f"{r['pitch']:+.2f}".replace("-", "−")),
        ("length off (ms)", lambda r: f"{r['length']:+.1f}".replace("-", "−")),
    ]
    label = " / ".join(f"{f:g}" for f in factors)
    print_table(f"measure ({label})", rows, factors, measures)


if __name__ == "__main__":
    main()
