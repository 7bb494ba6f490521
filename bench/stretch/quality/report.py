"""The bench's Markdown tables: per rate, the means over the recordings of every measure per factor
and method, the fixtures' measures, the player's form against its goals, and the items where a goal
is missed."""

import math

import numpy as np

import tools

RECORDING_MEASURES = [
    # (key, title, format, better): better is "low" or "high"
    ("lsd", "log-spectral distance (dB)", "{:.2f}", "low"),
    ("mel", "mel log-spectral distance (dB)", "{:.2f}", "low"),
    ("recall", "onset recall", "{:.2f}", "high"),
    ("precision", "onset precision", "{:.2f}", "high"),
    ("shift", "pitch shift per 1 s, mean (cents)", "{:.2f}", "low"),
    ("spread", "pitch shift per 1 s, 90th percentile (cents)", "{:.2f}", "low"),
    ("coherence", "stereo coherence change", "{:.4f}", "low"),
    ("level", "stereo level-difference change (dB)", "{:.3f}", "low"),
    ("length", "length off, largest (ms)", "{:+.1f}", "low"),
]

PEERS = ["soundstretch", "sox", "ffmpeg"]


def minus(s):
    return s.replace("-", "−")


def recording_items(by_item):
    return [k for k, r in by_item.items() if "recall" in r]


def mean(by_item, key):
    if key == "length":
        vals = [r["length"] for r in by_item.values() if "length" in r]
        return max(vals, key=abs) if vals else float("nan")
    vals = [r[key] for k, r in by_item.items() if key in r and k in recording_items(by_item) and not math.isnan(r[key])]
    return float(np.mean(vals)) if vals else float("nan")


def cpu_per_second(by_item):
    """Milliseconds of CPU per second of output, over the recordings."""
    items = recording_items(by_item)
    cpu = sum(by_item[k]["cpu"] for k in items)
    seconds = sum(by_item[k]["seconds"] for k in items)
    return 1000.0 * cpu / seconds if seconds else float("nan")


def table(heading, columns, factors, rows):
    """Rows of (title, cell(key, factor) → text); columns are method keys."""
    print(f"| {heading} | " + " | ".join(tools.TITLES[k] for k in columns) + " |")
    print("|---|" + "---|" * len(columns))
    for title, cell in rows:
        print(f"| {title} | " + " | ".join(" / ".join(cell(k, f) for f in factors) for k in columns) + " |")
    print()


def fmt(v, pattern):
    return "–" if v is None or (isinstance(v, float) and math.isnan(v)) else minus(pattern.format(v))


def print_means(res, factors):
    columns = list(res)
    label = " / ".join(f"{f:g}" for f in factors)
    rows = []
    for key, title, pattern, _ in RECORDING_MEASURES:
        rows.append((title, lambda k, f, key=key, pattern=pattern: fmt(mean(res[k][f], key), pattern)))
    rows.append(("CPU per second of output (ms)", lambda k, f: fmt(cpu_per_second(res[k][f]), "{:.1f}")))

    def fixture(name, field, show):
        def cell(k, f):
            r = res[k][f].get(name)
            return show(r[field]) if r and field in r else "–"
        return cell

    rows += [
        ("fixture speech, log-spectral distance (dB)", fixture("speech", "lsd", lambda v: f"{v:.2f}")),
        ("fixture music, log-spectral distance (dB)", fixture("music", "lsd", lambda v: f"{v:.2f}")),
        ("clicks of 50 found, median sharpness", fixture("clicks", "clicks", lambda v: f"{v[0]}, {v[1]:.2f}")),
        ("stereo crosstalk (dB)", fixture("stereo", "crosstalk", lambda v: minus(f"{v:.0f}"))),
        ("pitch of 440 Hz (cents)", fixture("tone", "pitch", lambda v: minus(f"{v:+.2f}"))),
        ("length off, tone (ms)", fixture("tone", "length", lambda v: minus(f"{v:+.1f}"))),
    ]
    table(f"mean over the recordings ({label})", columns, factors, rows)


def goals(res, f):
    """The player's form's goals at factor f: a list of (goal, the form's figure, target, met)."""
    if "player" not in res:
        return []
    me = res["player"][f]
    peers = [k for k in PEERS if k in res]
    wsola = [k for k in tools.WSOLA if k in res]
    others = [k for k in res if k not in ("player", "classic", "naive")]
    out = []

    def add(goal, value, target, ok):
        out.append((goal, value, target, ok))

    for key, title in (("lsd", "LSD"), ("mel", "mel LSD")):
        if peers:
            best = min(mean(res[k][f], key) for k in peers)
            v = mean(me, key)
            add(f"{title} ≤ best of soundstretch, sox, ffmpeg", f"{v:.2f}", f"{best:.2f}", v <= best + 1e-9)
            worst = max(me[i][key] - min(res[k][f][i][key] for k in peers) for i in recording_items(me))
            add(f"{title}: no item > 0.3 dB over its best peer", minus(f"{worst:+.2f}"), "+0.30", worst <= 0.3)
    if others:
        best = max(mean(res[k][f], "recall") for k in others)
        v = mean(me, "recall")
        add("onset recall ≥ best peer's", f"{v:.2f}", f"{best:.2f}", v >= best - 1e-9)
    if wsola:
        best = max(mean(res[k][f], "precision") for k in wsola)
        v = mean(me, "precision")
        add("onset precision ≥ best WSOLA peer's + 0.1", f"{v:.2f}", f"{best + 0.1:.2f}", v >= best + 0.1 - 1e-9)
        for key, title, pattern in (("spread", "pitch spread (p90, cents)", "{:.2f}"),
                                    ("coherence", "coherence change", "{:.4f}"),
                                    ("level", "level-difference change (dB)", "{:.3f}")):
            best = min(mean(res[k][f], key) for k in wsola)
            v = mean(me, key)
            add(f"{title} ≤ best WSOLA peer's", pattern.format(v), pattern.format(best), v <= best + 1e-9)
    if "clicks" in me:
        n, sharp = me["clicks"]["clicks"]
        add("clicks: 50 found, sharpness ≥ 0.9", f"{n}, {sharp:.2f}", "50, 0.90", n == 50 and sharp >= 0.9)
    if "stereo" in me:
        v = me["stereo"]["crosstalk"]
        add("crosstalk ≤ −100 dB", minus(f"{v:.0f}"), "−100", v <= -100)
    if "tone" in me:
        v = me["tone"]["pitch"]
        add("pitch within 1 cent", minus(f"{v:+.2f}"), "±1", abs(v) <= 1)
    v = mean(me, "length")
    add("length exact", minus(f"{v:+.1f}"), "0", abs(v) < 1e-9)
    return out


def print_goals(res, factors):
    per = {f: goals(res, f) for f in factors}
    if not any(per.values()):
        return
    label = " / ".join(f"{f:g}" for f in factors)
    print(f"| goal of the player's form ({label}) | figure | target | met |")
    print("|---|---|---|---|")
    for i, (goal, _, _, _) in enumerate(per[factors[0]]):
        cells = [per[f][i] for f in factors]
        print(f"| {goal} | " + " / ".join(c[1] for c in cells) + " | " + " / ".join(c[2] for c in cells) + " | " +
              " / ".join("yes" if c[3] else "**no**" for c in cells) + " |")
    print()


def print_misses(res, factors, described):
    """A line per item and factor where the player's form misses a goal of each item: an LSD or mel
    LSD more than 0.3 dB over the item's best of soundstretch, sox and ffmpeg."""
    if "player" not in res:
        return
    peers = [k for k in PEERS if k in res]
    lines = []
    for f in factors:
        me = res["player"][f]
        for item in recording_items(me):
            notes = []
            for key, title in (("lsd", "LSD"), ("mel", "mel LSD")):
                if peers:
                    best_key = min(peers, key=lambda k: res[k][f][item][key])
                    best = res[best_key][f][item][key]
                    if me[item][key] > best + 0.3:
                        notes.append(f"{title} {me[item][key]:.2f} ({tools.TITLES[best_key]} {best:.2f})")
            if notes:
                lines.append(f"| {f:g} | {item} ({described.get(item, '')}) | " + "; ".join(notes) + " |")
    if lines:
        print("| factor | item | missed (player's form, and the best peer) |")
        print("|---|---|---|")
        print("\n".join(lines))
        print()


def print_all(results, factors, described):
    for rate, res in results.items():
        title = "items at their own rates, fixtures at 44.1 kHz" if rate == "own" else f"all at {int(rate) / 1000:g} kHz"
        print(f"### {title}\n")
        print_means(res, factors)
        print_goals(res, factors)
        print_misses(res, factors, described)
    if len(results) > 1:
        print("### the player's form against the best of soundstretch, sox and ffmpeg, per rate\n")
        label = " / ".join(f"{f:g}" for f in factors)
        print(f"| rate | LSD ({label}) | best peer | mel LSD | best peer | goals met |")
        print("|---|---|---|---|---|---|")
        for rate, res in results.items():
            if "player" not in res:
                continue
            peers = [k for k in PEERS if k in res]
            cells = []
            for key in ("lsd", "mel"):
                cells.append(" / ".join(f"{mean(res['player'][f], key):.2f}" for f in factors))
                cells.append(" / ".join(f"{min(mean(res[k][f], key) for k in peers):.2f}" for f in factors)
                             if peers else "–")
            met = sum(g[3] for f in factors for g in goals(res, f))
            total = sum(len(goals(res, f)) for f in factors)
            print(f"| {rate} | " + " | ".join(cells) + f" | {met} of {total} |")
        print()
