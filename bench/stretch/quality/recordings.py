"""Real recordings for the bench, cut from Debian's music, game-data and voice packages at run time.

The packages are fetched with `apt-get download` into a cache folder and unpacked there with
`dpkg-deb -x`; nothing of them is kept in the tree. Each item is 15 s (a voice's words, laid end
to end), at the rate and with the channels the package has it in, peak-normalised to -3 dBFS.
"""

import glob
import os
import subprocess

from wavfile import run

# Packages and their licences (see each package's copyright file): the game music is GPL-2+ or
# CC BY-SA; the ktuberling words GPL-2+; the diphone voice is festival's own, free to use.
WESNOTH = "wesnoth-1.16-music"
ASC = "asc-music"
SINGULARITY = "singularity-music"
HYPERROGUE = "hyperrogue-music"
KTUBERLING = "ktuberling-data"
PACKAGES = [WESNOTH, ASC, SINGULARITY, HYPERROGUE, KTUBERLING]

_WESNOTH_MUSIC = "usr/share/games/wesnoth/1.16/data/core/music"
_ASC_MUSIC = "usr/share/games/asc/music"
_KTUBERLING_SOUNDS = "usr/share/ktuberling/sounds"

SECONDS = 15.0

# (name, what it is, package, file in the package, start in seconds). The kind of each piece was
# read from its sound: the pluck's notes fall 10 dB within 0.3 s of their attack.
MUSIC = [
    ("orchestra", "orchestra", WESNOTH, f"{_WESNOTH_MUSIC}/the_city_falls.ogg", 60.0),
    ("orchestra2", "orchestra, brass and drums", WESNOTH, f"{_WESNOTH_MUSIC}/battle-epic.ogg", 30.0),
    ("choir", "choir", WESNOTH, f"{_WESNOTH_MUSIC}/nunc_dimittis.ogg", 40.0),
    ("choir2", "choir and orchestra", WESNOTH, f"{_WESNOTH_MUSIC}/revelation.ogg", 20.0),
    ("pluck", "plucked strings", WESNOTH, f"{_WESNOTH_MUSIC}/wanderer.ogg", 20.0),
    ("ensemble", "soft ensemble", WESNOTH, f"{_WESNOTH_MUSIC}/love_theme.ogg", 20.0),
    ("drums", "drums and synthesizer", ASC, f"{_ASC_MUSIC}/frontiers.mp3", 60.0),
    ("drums2", "drums and guitar", ASC, f"{_ASC_MUSIC}/machine_wars.mp3", 40.0),
    ("electronic", "electronic", SINGULARITY, "usr/share/games/singularity/music/Awakening.ogg", 30.0),
    ("electronic2", "electronic, percussion", HYPERROGUE, "usr/share/hyperrogue/music/hr3-desert.ogg", 30.0),
]

# (name, what it is, package, folder of words): the words of one speaker, end to end.
WORDS = [
    ("woman", "a woman's words (English)", KTUBERLING, f"{_KTUBERLING_SOUNDS}/en"),
    ("man", "a man's words (Irish)", KTUBERLING, f"{_KTUBERLING_SOUNDS}/ga"),
    ("man2", "a man's words (German)", KTUBERLING, f"{_KTUBERLING_SOUNDS}/de"),
    ("phone", "words recorded at 8 kHz (French)", KTUBERLING, f"{_KTUBERLING_SOUNDS}/fr"),
]

# Festival's diphone voice (festvox-kallpc16k, a man's recorded diphones, 16 kHz).
DIPHONE_TEXT = ("A diphone voice joins recorded pieces of speech. The quick brown fox jumps over the lazy dog, "
                "and she sells sea shells by the sea shore. Peter Piper picked a peck of pickled peppers; "
                "how many pickled peppers did Peter Piper pick?")


def fetch(cache, packages=PACKAGES):
    """Downloads and unpacks each package once into cache/PKG; returns {package: its root}."""
    debs = os.path.join(cache, "debs")
    os.makedirs(debs, exist_ok=True)
    roots = {}
    for p in packages:
        root = os.path.join(cache, p)
        if not os.path.isdir(root):
            if not glob.glob(os.path.join(debs, f"{p}_*.deb")):
                run(["apt-get", "download", p], cwd=debs)
            deb = sorted(glob.glob(os.path.join(debs, f"{p}_*.deb")))[-1]
            run(["dpkg-deb", "-x", deb, root + ".part"])
            os.rename(root + ".part", root)
        roots[p] = root
    return roots


def _normalise(src, dst):
    run(["sox", src, "-b", "16", dst, "gain", "-n", "-3"])


def _cut(src, dst, start, seconds):
    tmp = dst + ".cut.wav"
    run(["ffmpeg", "-v", "error", "-y", "-ss", f"{start}", "-t", f"{seconds}", "-i", src, "-c:a", "pcm_s16le", tmp])
    _normalise(tmp, dst)
    os.remove(tmp)


def _words(folder, dst, seconds):
    """The folder's words in name order, each as its own file, joined until `seconds` are filled."""
    files = sorted(f for f in glob.glob(os.path.join(folder, "*")) if f.endswith((".ogg", ".wav")))
    parts, total, i = [], 0.0, 0
    # Every word at the first one's rate and channels (a folder may mix them).
    rate, channels = (subprocess.run(["soxi", flag, files[0]], capture_output=True, text=True, check=True).stdout.strip()
                      for flag in ("-r", "-c"))
    for f in files:
        part = f"{dst}.{i}.wav"
        run(["ffmpeg", "-v", "error", "-y", "-i", f, "-ar", rate, "-ac", channels, "-c:a", "pcm_s16le", part])
        length = float(subprocess.run(["soxi", "-D", part], capture_output=True, text=True, check=True).stdout)
        parts.append(part)
        total += length
        i += 1
        if total >= seconds:
            break
    joined = dst + ".joined.wav"
    run(["sox"] + parts + [joined, "trim", "0", f"{seconds}"])
    _normalise(joined, dst)
    for p in parts + [joined]:
        os.remove(p)


def _diphone(dst, seconds):
    raw = dst + ".tts.wav"
    run(["text2wave", "-eval", "(voice_kal_diphone)", "-o", raw], input_text=DIPHONE_TEXT)
    tmp = dst + ".trim.wav"
    run(["sox", raw, tmp, "trim", "0", f"{seconds}"])
    _normalise(tmp, dst)
    os.remove(raw)
    os.remove(tmp)


def make_items(cache, folder):
    """Cuts every item into folder/NAME.wav (once: kept there for later runs); returns the list of
    (name, what it is, path)."""
    roots = fetch(cache)
    os.makedirs(folder, exist_ok=True)
    items = []

    def add(name, what, make):
        path = os.path.join(folder, f"{name}.wav")
        if not os.path.exists(path):
            make(path + ".part.wav")
            os.rename(path + ".part.wav", path)
        items.append((name, what, path))

    for name, what, package, path, start in MUSIC:
        add(name, what, lambda dst: _cut(os.path.join(roots[package], path), dst, start, SECONDS))
    for name, what, package, path in WORDS:
        add(name, what, lambda dst: _words(os.path.join(roots[package], path), dst, SECONDS))
    add("diphone", "festival's diphone voice (a man, 16 kHz)", lambda dst: _diphone(dst, SECONDS))
    return items


def resample(items, rate, folder):
    """The items made `rate` Hz with sox (its very-high-quality resampler), in folder."""
    os.makedirs(folder, exist_ok=True)
    out = []
    for name, what, path in items:
        dst = os.path.join(folder, f"{name}-{rate}.wav")
        if not os.path.exists(dst):
            run(["sox", path, "-b", "16", dst + ".part.wav", "rate", "-v", str(rate)])
            os.rename(dst + ".part.wav", dst)
        out.append((name, what, dst))
    return out
