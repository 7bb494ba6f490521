"""The made-up fixtures, at any rate: espeak-ng's speech, sox's plucked chords with noise bursts and
pink noise, a click train, a 440 Hz tone, and 440 Hz left with 1000 Hz right."""

import os

import numpy as np

from wavfile import run, write_wav


def make_fixtures(work, rate):
    fx = {}
    r = str(rate)
    # Speech: espeak-ng's voice, resampled, mono.
    text = ("The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore, "
            "and the shells she sells are surely sea shells. Peter Piper picked a peck of pickled peppers.")
    raw = os.path.join(work, "speech-22k.wav")
    if not os.path.exists(raw):
        run(["espeak-ng", "-v", "en", "-s", "150", "-w", raw, text])
    fx["speech"] = os.path.join(work, f"speech-{rate}.wav")
    run(["sox", "-R", raw, "-r", r, "-b", "16", "-c", "1", fx["speech"], "gain", "-n", "-3"])

    # Music: plucked chords, noise bursts and pink noise, stereo.
    parts = []
    chords = [("C3", "E3", "G3"), ("A2", "C3", "E3"), ("F2", "A2", "C3"), ("G2", "B2", "D3")]
    for i, (a, b, c) in enumerate(chords * 2):
        p = os.path.join(work, f"chord{i}-{rate}.wav")
        run(["sox", "-R", "-n", "-r", r, "-b", "16", "-c", "2", p, "synth", "1.0", "pluck", a, "pluck", b,
             "pluck", c, "pluck", c, "remix", "1,2v0.5", "3,4v0.5", "gain", "-n", "-6"])
        parts.append(p)
        if i % 2 == 1:
            q = os.path.join(work, f"burst{i}-{rate}.wav")
            run(["sox", "-R", "-n", "-r", r, "-b", "16", "-c", "2", q, "synth", "0.08", "whitenoise",
                 "fade", "0", "0.08", "0.07", "gain", "-n", "-8", "pad", "0", "0.12"])
            parts.append(q)
    pink = os.path.join(work, f"pink-{rate}.wav")
    run(["sox", "-R", "-n", "-r", r, "-b", "16", "-c", "2", pink, "synth", "2", "pinknoise", "gain", "-n", "-12"])
    parts.append(pink)
    fx["music"] = os.path.join(work, f"music-{rate}.wav")
    run(["sox"] + parts + [fx["music"]])

    # Click train: 50 bursts of 2 ms noise every 200 ms over noise 50 dB under them, mono.
    rng = np.random.default_rng(18)
    n = int(rate * (0.1 + 50 * 0.2))
    s = rng.normal(0.0, 1.0, n) * 16000 * 10 ** (-50 / 20) / 3
    click = int(0.002 * rate)
    for k in range(50):
        at = int(rate * (0.1 + 0.2 * k))
        s[at:at + click] += np.clip(rng.normal(0.0, 1.0, click) * 8000, -24000, 24000)
    fx["clicks"] = os.path.join(work, f"clicks-{rate}.wav")
    write_wav(fx["clicks"], s, rate)

    # A 440 Hz tone, mono, and a stereo pair of tones apart: 440 Hz left, 1000 Hz right.
    t = np.arange(int(rate * 6)) / rate
    fx["tone"] = os.path.join(work, f"tone-{rate}.wav")
    write_wav(fx["tone"], 12000 * np.sin(2 * np.pi * 440 * t), rate)
    fx["stereo"] = os.path.join(work, f"stereo-{rate}.wav")
    write_wav(fx["stereo"], np.stack([12000 * np.sin(2 * np.pi * 440 * t), 12000 * np.sin(2 * np.pi * 1000 * t)], 1),
              rate)
    return fx
