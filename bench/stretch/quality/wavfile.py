"""16-bit WAV files as arrays of frames, and running the programs the bench calls."""

import struct
import subprocess
import wave

import numpy as np


def read_wav(path):
    """(frames × channels as float64, sample rate), of 16-bit PCM in the plain or the extensible
    form (which sox writes above 48 kHz and which Python's wave module refuses)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    at, channels, rate, samples = 12, 0, 0, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            assert bits == 16, path
        elif tag == b"data":
            samples = np.frombuffer(body[: len(body) // 2 * 2], dtype="<i2")
            break
        at += 8 + size + (size & 1)
    assert channels and samples is not None, path
    return samples[: len(samples) // channels * channels].reshape(-1, channels).astype(np.float64), rate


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
