"""The installed wheels through vspipe against tinct's frame-server path, byte for byte.

    python3.12 vspipe_against_tinct.py SITE TINCT WORK

SITE holds the vapoursynth and vapoursynth-tinct wheels (pip install --target); TINCT is the tinct
command. A picture of pseudo-random colours goes through Tinctora, Tinctessa and Tinctivo once by
a script that vspipe runs (the plugin autoloaded from SITE/vapoursynth/plugins) and once by tinct.
"""

import os
import struct
import subprocess
import sys

site, tinct, work = sys.argv[1:]
W, H = 256, 64
CALLS = [
    ("Tinctora", "hue=20, sat=1.2"),
    ("Tinctora", 'hue=-30.5, sat=0.6, brightness="lightness"'),
    ("Tinctessa", "hue=10.5, sat=-1, bright=50, cont=0.5"),
    ("Tinctivo", "hue=200, sat=3, bright=20, cont=1.5"),
]


def pixels():
    state = 12345
    out = []
    for _ in range(W * H):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(((state >> 16) & 255, (state >> 8) & 255, state & 255))
    return out


def write_bmp(path, rgb):
    rows = b"".join(bytes(c for px in rgb[y * W:(y + 1) * W] for c in (px[2], px[1], px[0]))
                    for y in reversed(range(H)))  # bottom-up BGR, rows of 768 bytes (no padding)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def read_bmp(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert (w, abs(h), bits) == (W, H, 24), (w, h, bits)
    stride = (w * 3 + 3) & ~3
    out = []
    for y in range(H):
        row = offset + stride * (H - 1 - y if h > 0 else y)
        out.extend((data[row + 3 * x + 2], data[row + 3 * x + 1], data[row + 3 * x]) for x in range(W))
    return out


source = pixels()
picture = os.path.join(work, "source.bmp")
write_bmp(picture, source)
env = dict(os.environ, PYTHONPATH=site, HOME=work)  # vapoursynth config writes under HOME
subprocess.run([sys.executable, "-m", "vapoursynth", "config"], env=env, check=True, stdout=subprocess.DEVNULL)
failures = 0
for function, args in CALLS:
    script = os.path.join(work, "call.vpy")
    with open(script, "w") as f:
        f.write(f"""import vapoursynth as vs
core = vs.core
source = {source!r}
def fill(n, f):
    out = f.copy()
    for p in range(3):
        plane = out[p]
        for y in range({H}):
            for x in range({W}):
                plane[y, x] = source[y * {W} + x][p]
    return out
clip = core.std.BlankClip(width={W}, height={H}, format=vs.RGB24, length=1)
clip = core.std.ModifyFrame(clip, clip, fill)
plugin = core.tinct
assert plugin.plugin_path.startswith({os.path.join(site, "vapoursynth", "plugins")!r}), plugin.plugin_path
core.tinct.{function}(clip, {args}).set_output()
""")
    planes = subprocess.run([os.path.join(site, "vapoursynth", "vspipe"), script, "-"], env=env,
                            check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    assert len(planes) == 3 * W * H, len(planes)
    # vspipe writes RGB planes in FFmpeg's gbrp order: G, B, R.
    from_vs = [(planes[2 * W * H + i], planes[i], planes[W * H + i]) for i in range(W * H)]
    graded = os.path.join(work, "graded.bmp")
    subprocess.run([tinct, picture, graded, f"{function}({args})"], check=True, stderr=subprocess.DEVNULL)
    from_tinct = read_bmp(graded)
    os.remove(graded)
    same = from_vs == from_tinct
    changed = from_vs != source
    print(f"   vspipe {function}({args}): {'the same bytes as tinct' if same else 'DIFFERENT from tinct'}"
          f"{'' if changed else ', but the picture is unchanged'}")
    failures += (not same) + (not changed)
sys.exit(1 if failures else 0)
