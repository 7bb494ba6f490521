"""The measures, each of an input x and its re-timed output y (frames × channels, float) at one
sample rate. Every length is in milliseconds, so a measure means the same at every rate.

- Log-spectral distance (LSD): 20 ms Hann frames every 10 ms of the output, log power 50 Hz to
  8 kHz (or 0.45 × the rate, when lower) floored 80 dB under the input's loudest, each against the
  nearest of the input's frames (1 ms grid) within ±30 ms of t / factor + d, where d is one lag
  found from the two energy contours; averaged over the output frames within 40 dB of the loudest.
  The mel LSD is the same over 40 mel bands (triangles) instead of the FFT bins: it weighs the
  spectrum as the ear spaces pitch, where the linear one is mostly the top octaves.
- Onsets: positive spectral flux of log mel bands (23 ms frames every 5 ms), peaks above a moving
  median plus a threshold set from the input's flux. An input onset at t is expected in the output
  at factor × t + D, D the constant delay (−60 … 60 ms) that matches the most; matched one to one
  within 30 ms. Recall: matched / input onsets; precision:
  matched / output onsets (an attack played twice, or smeared into two, lowers it).
- Pitch: in each 1 s window of the output (within 30 dB of the loudest), the shift in cents of its
  log-frequency spectrum (100 Hz to 5 kHz, 1 cent grid) that best matches the input it holds
  (1 s / factor around the same point); mean |shift| and its 90th percentile over the windows.
- Stereo: per octave band (125 Hz to 8 kHz), the channels' coherence |Σ L R*|² / (Σ|L|² Σ|R|²) of
  each FFT bin over all 20 ms frames of the item (weighed by the bin's energy) and their level
  difference (dB); the change from input to output, averaged over the bands.
- The made-up fixtures' measures: clicks of a click train kept and how sharp, crosstalk between two
  tones, the pitch of a tone, the length.
"""

import numpy as np

ROWS = 2000  # frames transformed at a time, to bound memory at high rates


def mono(x):
    return x.mean(axis=1)


# ------------------------------------------------------------------------------------------------
# Spectra


def frame_power(x, rate, hop_ms, frame_ms=20.0):
    """Power spectra of Hann frames every hop_ms (a float32 array, frames × bins), the bin
    frequencies and the frames' start (samples). The FFT spaces its bins 21.5 Hz at every rate."""
    n = int(round(frame_ms * rate / 1000))
    fft = max(n, int(round(rate * 2048 / 44100)))
    hop = max(1, int(round(hop_ms * rate / 1000)))
    win = np.hanning(n)
    starts = np.arange(0, max(1, len(x) - n), hop)
    padded = np.pad(x, (0, n))
    out = np.empty((len(starts), fft // 2 + 1), dtype=np.float32)
    for a in range(0, len(starts), ROWS):
        idx = starts[a:a + ROWS, None] + np.arange(n)[None, :]
        out[a:a + ROWS] = np.abs(np.fft.rfft(padded[idx] * win, fft, axis=1)) ** 2
    return out, np.fft.rfftfreq(fft, 1.0 / rate), starts


def mel_filters(freqs, lo, hi, bands=40):
    mel = lambda f: 2595 * np.log10(1 + f / 700.0)
    edges = 700 * (10 ** (np.linspace(mel(lo), mel(hi), bands + 2) / 2595) - 1)
    fb = np.zeros((bands, len(freqs)), dtype=np.float32)
    for b in range(bands):
        a, c, e = edges[b:b + 3]
        fb[b] = np.clip(np.minimum((freqs - a) / (c - a), (e - freqs) / (e - c)), 0, None)
    return fb


def top_hz(rate):
    return min(8000.0, 0.45 * rate)


def features(x, rate, hop_ms, scale):
    """dB features of each frame ('linear': FFT bins 50 Hz - top; 'mel': 40 mel bands) and each
    frame's energy (dB)."""
    p, freqs, starts = frame_power(x, rate, hop_ms)
    band = (freqs >= 50) & (freqs <= top_hz(rate))
    if scale == "mel":
        f = p[:, band] @ mel_filters(freqs[band], 50, top_hz(rate)).T
    else:
        f = p[:, band]
    energy = 10 * np.log10(p[:, band].sum(axis=1, dtype=np.float64) + 1e-12)
    return 10 * np.log10(f + 1e-12), energy, starts


def global_lag(ex, ey, base):
    """The lag d (input frames of about 1 ms, −100 … 100) at which the output's energy contour best
    follows the input's at t / factor + d; `base` holds each output frame's t / factor in them."""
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
    return d


class Aligned:
    """The input's and the output's spectra of one pair, with the lag between them. The input's
    frames are a whole number of samples apart (about 1 ms): each output frame's place among them
    is computed from their true spacing."""

    def __init__(self, x, y, rate, factor):
        self.rate, self.factor = rate, factor
        xm, ym = mono(x), mono(y)
        self.lin_x, self.ex, starts_x = features(xm, rate, 1.0, "linear")
        self.lin_y, self.ey, starts = features(ym, rate, 10.0, "linear")
        self.mel_x, _, _ = features(xm, rate, 1.0, "mel")
        self.mel_y, _, _ = features(ym, rate, 10.0, "mel")
        self.grid_ms = (starts_x[1] - starts_x[0]) / rate * 1000.0 if len(starts_x) > 1 else 1.0
        t_out = starts / rate * 1000.0
        self.base = np.round(t_out / factor / self.grid_ms).astype(int)
        self.lag = global_lag(self.ex, self.ey, self.base)

    def lsd(self, scale):
        sx, sy = (self.mel_x, self.mel_y) if scale == "mel" else (self.lin_x, self.lin_y)
        floor = sx.max() - 80.0
        sx, sy = np.maximum(sx, floor), np.maximum(sy, floor)
        loud = np.nonzero(self.ey >= self.ey.max() - 40.0)[0]
        half = int(round(30.0 / self.grid_ms))
        dist = []
        for k in loud:
            c = self.base[k] + self.lag
            lo, hi = max(0, c - half), min(len(sx), c + half + 1)
            if lo < hi:
                diff = sx[lo:hi] - sy[k][None, :]
                dist.append(np.sqrt((diff ** 2).mean(axis=1)).min())
        return float(np.mean(dist))


# ------------------------------------------------------------------------------------------------
# Onsets


def onset_flux(x, rate):
    """Spectral flux of log mel bands, one value every 5 ms (frame k at k × 5 ms + 11.5 ms)."""
    p, freqs, starts = frame_power(x, rate, 5.0, frame_ms=23.0)
    band = (freqs >= 50) & (freqs <= top_hz(rate))
    mel = np.log10(1 + 1e-3 * (p[:, band] @ mel_filters(freqs[band], 50, top_hz(rate)).T))
    flux = np.maximum(np.diff(mel, axis=0, prepend=mel[:1]), 0).sum(axis=1)
    return flux, (starts / rate * 1000.0) + 11.5


def pick(flux, times, threshold):
    """Peaks of the flux 50 ms apart at least, above the median of ±250 ms plus threshold."""
    n = len(flux)
    w = 50  # frames of 5 ms on each side
    med = np.array([np.median(flux[max(0, i - w):i + w + 1]) for i in range(n)])
    peaks = []
    for i in range(1, n - 1):
        if flux[i] < med[i] + threshold:
            continue
        lo, hi = max(0, i - 10), min(n, i + 11)
        if flux[i] == flux[lo:hi].max() and (not peaks or i - peaks[-1] >= 10):
            peaks.append(i)
    return times[np.array(peaks, dtype=int)] if peaks else np.zeros(0)


def match(expected, found, window_ms):
    """Pairs of an expected and a found onset, one to one, nearest first, within window_ms."""
    pairs = sorted((abs(e - o), i, j) for i, e in enumerate(expected) for j, o in enumerate(found)
                   if abs(e - o) <= window_ms)
    used_x, used_y = set(), set()
    for _, i, j in pairs:
        if i not in used_x and j not in used_y:
            used_x.add(i)
            used_y.add(j)
    return len(used_x)


def onsets(x, y, rate, factor, window_ms=30.0):
    """(recall, precision, input onsets) of the output's onsets against the input's."""
    fx, tx = onset_flux(mono(x), rate)
    fy, ty = onset_flux(mono(y), rate)
    threshold = 1.5 * np.percentile(fx, 90) if len(fx) else 1.0
    ox = pick(fx, tx, threshold)
    oy = pick(fy, ty, threshold)
    if len(ox) == 0:
        return float("nan"), float("nan"), 0
    # Input onsets whose expected place lies outside the output do not count.
    expected = factor * ox
    expected = expected[(expected >= 0) & (expected <= len(y) / rate * 1000.0)]
    # A method's constant delay is no fault of its timing: the output's onsets are matched at the
    # delay (−60 … 60 ms, 2 ms steps) that matches the most.
    matched = max(match(expected + d, oy, window_ms) for d in range(-60, 61, 2))
    return matched / max(1, len(expected)), matched / max(1, len(oy)), len(expected)


# ------------------------------------------------------------------------------------------------
# Pitch per 1 s window


def log_spectrum(seg, rate, grid):
    """Log magnitude of a Hann-windowed segment on a log-frequency grid (Hz), mean removed."""
    fft = 1 << int(np.ceil(np.log2(len(seg) * 4)))
    mag = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), fft))
    freqs = np.fft.rfftfreq(fft, 1.0 / rate)
    s = np.log(np.interp(grid, freqs, mag) + 1e-9)
    return s - s.mean()


def pitch_shifts(x, y, rate, factor, lag_ms):
    """The shift (cents) of each loud 1 s window of the output against the input it holds."""
    xm, ym = mono(x), mono(y)
    n = rate
    grid = 100.0 * 2 ** (np.arange(0, int(1200 * np.log2(min(5000, 0.45 * rate) / 100))) / 1200)
    level = [np.mean(ym[i:i + n] ** 2) for i in range(0, len(ym) - n + 1, n // 2)]
    if not level:
        return []
    loud = max(level) * 10 ** (-30 / 10)
    shifts = []
    for k, i in enumerate(range(0, len(ym) - n + 1, n // 2)):
        if level[k] < loud:
            continue
        # The input the window holds: 1 s / factor of it, around the same point.
        centre = (i + n / 2) / factor + lag_ms * rate / 1000.0
        m = int(n / factor)
        j = int(centre - m / 2)
        if j < 0 or j + m > len(xm):
            continue
        a = log_spectrum(xm[j:j + m], rate, grid)
        b = log_spectrum(ym[i:i + n], rate, grid)
        lags = np.arange(-100, 101)
        c = np.array([np.dot(a[max(0, -l):len(a) - max(0, l)], b[max(0, l):len(b) - max(0, -l)]) for l in lags])
        m = int(np.argmax(c))
        off = 0.0
        if 0 < m < len(c) - 1:
            den = c[m - 1] - 2 * c[m] + c[m + 1]
            off = 0.5 * (c[m - 1] - c[m + 1]) / den if den != 0 else 0.0
        shifts.append(float(lags[m] + off))
    return shifts


# ------------------------------------------------------------------------------------------------
# Stereo image per octave band


OCTAVES = [125, 250, 500, 1000, 2000, 4000, 8000]


def stereo_image(x, rate):
    """Coherence and level difference (dB) of the channels in each octave band below the top."""
    n = int(round(0.02 * rate))
    fft = max(n, int(round(rate * 2048 / 44100)))
    hop = int(round(0.01 * rate))
    win = np.hanning(n)
    freqs = np.fft.rfftfreq(fft, 1.0 / rate)
    cross = np.zeros(len(freqs), dtype=np.complex128)
    sl, sr = np.zeros(len(freqs)), np.zeros(len(freqs))
    for a in range(0, max(1, len(x) - n), hop * ROWS):
        starts = np.arange(a, min(len(x) - n, a + hop * ROWS), hop)
        idx = starts[:, None] + np.arange(n)[None, :]
        L = np.fft.rfft(x[idx, 0] * win, fft, axis=1)
        R = np.fft.rfft(x[idx, 1] * win, fft, axis=1)
        cross += (L * np.conj(R)).sum(axis=0)
        sl += (np.abs(L) ** 2).sum(axis=0)
        sr += (np.abs(R) ** 2).sum(axis=0)
    coherence, level = [], []
    for c in OCTAVES:
        if c * np.sqrt(2) > 0.45 * rate:
            break
        band = (freqs >= c / np.sqrt(2)) & (freqs < c * np.sqrt(2))
        el, er = sl[band] + 1e-9, sr[band] + 1e-9
        # Each bin's coherence, weighed by its energy (a delay between the channels turns the
        # cross-spectrum's phase from bin to bin, which a sum over the band would cancel).
        coherence.append(np.sum(np.abs(cross[band]) ** 2 / er) / np.sum(el))
        level.append(10 * np.log10(el.sum() / er.sum()))
    return np.array(coherence), np.array(level)


def stereo_change(x, y, rate):
    """(mean |coherence change|, mean |level-difference change| in dB) over the octave bands."""
    cx, lx = stereo_image(x, rate)
    cy, ly = stereo_image(y, rate)
    return float(np.mean(np.abs(cy - cx))), float(np.mean(np.abs(ly - lx)))


# ------------------------------------------------------------------------------------------------
# The made-up fixtures' measures


def clicks(out, rate):
    y = mono(out)
    ms = rate // 1000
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


def tone_power(x, hz, rate):
    """Power of a narrow band around hz (±3 Hz) over the middle of x, Blackman window."""
    n = len(x)
    seg = x[n // 6: n - n // 6]
    power = np.abs(np.fft.rfft(seg * np.blackman(len(seg)))) ** 2
    f = np.fft.rfftfreq(len(seg), 1.0 / rate)
    return power[(f > hz - 3) & (f < hz + 3)].sum() + 1e-30


def crosstalk(out, rate):
    left, right = out[:, 0], out[:, 1]
    a = tone_power(right, 440, rate) / tone_power(left, 440, rate)
    b = tone_power(left, 1000, rate) / tone_power(right, 1000, rate)
    return 10 * np.log10(max(a, b))


def pitch_cents(out, rate):
    y = mono(out)
    seg = y[len(y) // 6: len(y) - len(y) // 6]
    fft = 1 << 22
    magnitude = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), fft))
    k = int(np.argmax(magnitude))
    a, b, c = np.log(magnitude[k - 1:k + 2])
    k = k + 0.5 * (a - c) / (a - 2 * b + c)
    return 1200 * np.log2(k * rate / fft / 440.0)


# ------------------------------------------------------------------------------------------------


def measure_recording(x, y, rate, factor):
    """Every measure of one re-timed recording, by name."""
    al = Aligned(x, y, rate, factor)
    recall, precision, count = onsets(x, y, rate, factor)
    shifts = pitch_shifts(x, y, rate, factor, al.lag * al.grid_ms)
    r = {
        "lsd": al.lsd("linear"),
        "mel": al.lsd("mel"),
        "recall": recall,
        "precision": precision,
        "onsets": count,
        "shift": float(np.mean(np.abs(shifts))) if shifts else float("nan"),
        "spread": float(np.percentile(np.abs(shifts), 90)) if shifts else float("nan"),
        "length": (len(y) - int(len(x) * factor)) / rate * 1000.0,
    }
    if x.shape[1] == 2:
        r["coherence"], r["level"] = stereo_change(x, y, rate)
    return r
