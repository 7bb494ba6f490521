#!/usr/bin/env python3
"""How faithful the speed change sounds, beside the peers, on real recordings and on made-up
fixtures, at factors 0.5, 0.8, 1.33 and 2.0 (output length over input length).

    quality.py TOOL WORK CACHE [--only NAME,...] [--factors 1.33,0.8] [--rates own,22050,...]
               [--full] [--jobs N] [--items NAME,...]

TOOL is plyra-stretch. The recordings are cut from Debian's packages (recordings.py), fetched into
CACHE once; the fixtures are made in WORK (fixtures.py). `--rates`: "own" runs every item at its
own rate and the fixtures at 44.1 kHz; a number runs them all resampled to it (sox). `--full` is
every rate: own, 8000, 22050, 44100, 48000 and 96000. The measures are in measures.py, the tables
and the goals in report.py. A method whose program is missing is left out.
"""

import argparse
import hashlib
import json
import os
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import measures  # noqa: E402
import recordings  # noqa: E402
import report  # noqa: E402
import tools  # noqa: E402
from fixtures import make_fixtures  # noqa: E402
from wavfile import read_wav  # noqa: E402

FULL_RATES = ["own", "8000", "22050", "44100", "48000", "96000"]
FIXTURE_RATE = 44100
OURS = ("player", "classic")


def peer_store(cache):
    """The peers' results of earlier runs, kept in the cache: they change only with the measures,
    the methods' code or the items (the file is named after a digest of the bench's code)."""
    here = os.path.dirname(os.path.abspath(__file__))
    digest = hashlib.sha1()
    for name in sorted(os.listdir(here)):
        if name.endswith(".py") and name != "report.py":
            with open(os.path.join(here, name), "rb") as f:
                digest.update(f.read())
    path = os.path.join(cache, f"peers-{digest.hexdigest()[:12]}.json")
    stored = {}
    if os.path.exists(path):
        with open(path) as f:
            stored = json.load(f)
    return path, stored


def job_id(rate, job):
    _, key, _, item, _, f, _ = job
    return f"{rate}|{key}|{item}|{f}"


def one_job(job):
    """Runs one method on one item at one factor and measures it (in a worker process)."""
    tool, key, kind, item, src, factor, work = job
    dst = os.path.join(work, f"{key}-{factor}-{item}-{os.getpid()}.wav")
    try:
        cpu = tools.timed(tools.runner(key, tool), src, dst, factor)
    except subprocess.CalledProcessError as e:
        return job, {"failed": e.stderr.decode(errors="replace").strip()}
    x, rate = read_wav(src)
    y, _ = read_wav(dst)
    os.remove(dst)
    if kind == "recording":
        r = measures.measure_recording(x, y, rate, factor)
    elif item in ("speech", "music"):
        al = measures.Aligned(x, y, rate, factor)
        r = {"lsd": al.lsd("linear"), "mel": al.lsd("mel")}
    elif item == "clicks":
        r = {"clicks": measures.clicks(y, rate)}
    elif item == "stereo":
        r = {"crosstalk": measures.crosstalk(y, rate)}
    else:  # tone
        r = {"pitch": measures.pitch_cents(y, rate),
             "length": (len(y) - int(len(x) * factor)) / rate * 1000.0}
    r["cpu"] = cpu
    r["seconds"] = len(y) / rate
    return job, r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("work")
    ap.add_argument("cache")
    ap.add_argument("--only", default="")
    ap.add_argument("--items", default="")
    ap.add_argument("--factors", default="1.33,0.8,0.5,2.0")
    ap.add_argument("--rates", default="own")
    ap.add_argument("--full", action="store_true")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    factors = [float(f) for f in args.factors.split(",")]
    rates = FULL_RATES if args.full else args.rates.split(",")
    only = set(filter(None, args.only.split(","))) or {k for k, _, _, _ in tools.METHODS}
    keys = tools.available(only)
    chosen = set(filter(None, args.items.split(",")))

    own = recordings.make_items(args.cache, os.path.join(args.cache, "items"))
    if chosen:
        own = [i for i in own if i[0] in chosen]
    described = {name: what for name, what, _ in own}

    jobs = []
    for rate in rates:
        if rate == "own":
            items, fixture_rate = own, FIXTURE_RATE
        else:
            items = recordings.resample(own, int(rate), os.path.join(args.cache, f"items-{rate}"))
            fixture_rate = int(rate)
        folder = os.path.join(args.work, f"fixtures-{rate}")
        os.makedirs(folder, exist_ok=True)
        fixtures = make_fixtures(folder, fixture_rate)
        for key in keys:
            for f in factors:
                for name, _, path in items:
                    jobs.append((rate, (args.tool, key, "recording", name, path, f, args.work)))
                for name, path in fixtures.items():
                    if not chosen or name in chosen:
                        jobs.append((rate, (args.tool, key, "fixture", name, path, f, args.work)))

    store_path, stored = peer_store(args.cache)
    todo = [(rate, j) for rate, j in jobs if j[1] in OURS or job_id(rate, j) not in stored]
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        ran = dict(zip([job_id(rate, j) for rate, j in todo], pool.map(one_job, [j for _, j in todo])))
    for rate, j in todo:
        r = ran[job_id(rate, j)][1]
        if j[1] not in OURS and "failed" not in r:
            stored[job_id(rate, j)] = r
    with open(store_path, "w") as f:
        json.dump(stored, f)

    results = {}  # rate → key → factor → item → measures, in the order of the methods
    failed = set()
    for rate, job in jobs:
        _, key, _, item, _, f, _ = job
        jid = job_id(rate, job)
        r = ran[jid][1] if jid in ran else stored[jid]
        if "failed" in r:
            if key not in failed:
                print(f"{tools.TITLES[key]} failed: {r['failed']}", file=sys.stderr)
            failed.add(key)
            continue
        results.setdefault(rate, {}).setdefault(key, {}).setdefault(f, {})[item] = r

    report.print_all(results, factors, described)


if __name__ == "__main__":
    main()
