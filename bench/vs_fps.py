"""Frames per second in the genuine VapourSynth core on one thread: Tinctora on 1080p RGB48 and
RGBS next to std.Expr(clip, "x 1 +") and std.Levels on the same frames, and the source alone.

The source hands out one prepared gradient frame (no work per frame beyond the callback), so
each figure is the filter's rate plus the same small per-frame cost. Rounds alternate the
filters; the best and median of the rounds are printed.

    PYTHONPATH=WHEEL_DIR python3.12 bench/vs_fps.py PLUGIN.so [--frames N] [--rounds R]
"""

import argparse
import array
import ctypes
import statistics
import time

import vapoursynth as vs

WIDTH, HEIGHT = 1920, 1080


def gradient_frame(blank, fmt):
    """A smooth gradient with every channel moving: red across, green down, blue diagonal."""
    frame = blank.get_frame(0).copy()
    code, full = ("f", 1.0) if fmt == vs.RGBS else ("H", 65535)
    scale = (lambda v: v * full) if fmt == vs.RGBS else (lambda v: int(v * full + 0.5))
    span = WIDTH + HEIGHT - 2
    red = array.array(code, (scale(x / (WIDTH - 1)) for x in range(WIDTH))).tobytes()
    for y in range(HEIGHT):
        green = array.array(code, [scale(y / (HEIGHT - 1))] * WIDTH).tobytes()
        blue = array.array(code, (scale(1 - (x + y) / span) for x in range(WIDTH))).tobytes()
        for plane, row in enumerate((red, green, blue)):
            address = frame.get_write_ptr(plane).value + y * frame.get_stride(plane)
            ctypes.memmove(address, row, len(row))
    return frame


def source(core, fmt):
    blank = core.std.BlankClip(width=WIDTH, height=HEIGHT, format=fmt, length=1 << 20, keep=True)
    frame = gradient_frame(blank, fmt)
    return core.std.ModifyFrame(blank, blank, lambda n, f: frame)


def rate(clip, frames):
    start = time.perf_counter()
    for n in range(frames):
        clip.get_frame(n)
    return frames / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("plugin")
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    core = vs.core
    core.num_threads = 1
    core.max_cache_size = 1024
    core.std.LoadPlugin(args.plugin)
    print(f"== VapourSynth {core.core_version.release_major}, one thread, 1920x1080, "
          f"{args.frames} frames a round, best and median of {args.rounds} rounds (fps)")
    for fmt, name in ((vs.RGB48, "RGB48"), (vs.RGBS, "RGBS")):
        src = source(core, fmt)
        if fmt == vs.RGBS:
            levels = core.std.Levels(src, min_in=0.05, max_in=0.95, gamma=1.1, min_out=0.0,
                                     max_out=1.0)
        else:
            levels = core.std.Levels(src, min_in=3000, max_in=62000, gamma=1.1, min_out=0,
                                     max_out=65535)
        grade = dict(hue=20.0, sat=1.2, bright=5.0, cont=1.1)
        filters = [
            ("source alone", src),
            ("Tinctora (HSV)", core.tinct.Tinctora(src, **grade)),
            ("Tinctessa (HSL)", core.tinct.Tinctessa(src, **grade)),
            ("Tinctivo (HSI)", core.tinct.Tinctivo(src, **grade)),
            ('std.Expr "x 1 +"', core.std.Expr(src, "x 1 +")),
            ("std.Levels", levels),
        ]
        for _, clip in filters:  # warm up: plugin set-up, first frame's allocations
            clip.get_frame(0)
        figures = {label: [] for label, _ in filters}
        for _ in range(args.rounds):
            for label, clip in filters:
                figures[label].append(rate(clip, args.frames))
        for label, _ in filters:
            fps = figures[label]
            print(f"{name:6} {label:20} best {max(fps):7.1f}  median {statistics.median(fps):7.1f}")


if __name__ == "__main__":
    main()
