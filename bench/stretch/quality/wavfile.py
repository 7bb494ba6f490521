"""16-bit WAV files as arrays of frames, and running the programs the bench calls."""

import subprocess
import wave

import numpy as np


def read_wav(path):
    """(frames × channels as float64, sample rate)."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        channels, rate = w.getnchannels(), w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.reshape(-1, channels).astype(np.float64), rate


def write_wav(path, samples, rate):
    samples = np.asarray(samples)
    if samples.ndim == 1:
        samples = samples[:, None]
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.clip(np.round(samples), -32768, 32767).astype("<i2").tobytes())


def run(args, input_text=None, cwd=None):
    subprocess.run(args, check=True, input=input_text, text=input_text is not None, cwd=cwd,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
