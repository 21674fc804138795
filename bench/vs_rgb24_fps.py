"""Frames per second in the genuine VapourSynth core on one thread, 1080p RGB24: Tinctora,
Tinctessa and Tinctivo next to std.Expr(clip, "x 1 +") on the same frames, and the source alone
(the 8-bit path beside bench/vs_fps.py's deep formats, with its source and rounds).

    PYTHONPATH=WHEEL_DIR python3.12 bench/vs_rgb24_fps.py PLUGIN.so [--frames N] [--rounds R]
"""

import argparse
import ctypes
import statistics

import vapoursynth as vs

from vs_fps import HEIGHT, WIDTH, rate


def gradient_frame(blank):
    """Red across, green down, blue diagonal, as vs_fps.py's, in 8 bits."""
    frame = blank.get_frame(0).copy()
    red = bytes(x * 255 // (WIDTH - 1) for x in range(WIDTH))
    span = WIDTH + HEIGHT - 2
    for y in range(HEIGHT):
        green = bytes([y * 255 // (HEIGHT - 1)]) * WIDTH
        blue = bytes(255 - (x + y) * 255 // span for x in range(WIDTH))
        for plane, row in enumerate((red, green, blue)):
            address = frame.get_write_ptr(plane).value + y * frame.get_stride(plane)
            ctypes.memmove(address, row, len(row))
    return frame


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("plugin")
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    core = vs.core
    core.num_threads = 1
    core.max_cache_size = 1024
    core.std.LoadPlugin(args.plugin)
    blank = core.std.BlankClip(width=WIDTH, height=HEIGHT, format=vs.RGB24, length=1 << 20,
                               keep=True)
    frame = gradient_frame(blank)
    src = core.std.ModifyFrame(blank, blank, lambda n, f: frame)
    grade = dict(hue=20.0, sat=1.2, bright=5.0, cont=1.1)
    filters = [
        ("source alone", src),
        ("Tinctora (HSV)", core.tinct.Tinctora(src, **grade)),
        ("Tinctessa (HSL)", core.tinct.Tinctessa(src, **grade)),
        ("Tinctivo (HSI)", core.tinct.Tinctivo(src, **grade)),
        ('std.Expr "x 1 +"', core.std.Expr(src, "x 1 +")),
    ]
    for _, clip in filters:
        clip.get_frame(0)
    figures = {label: [] for label, _ in filters}
    for _ in range(args.rounds):
        for label, clip in filters:
            figures[label].append(rate(clip, args.frames))
    print(f"== VapourSynth {core.core_version.release_major}, one thread, {WIDTH}x{HEIGHT} RGB24, "
          f"{args.frames} frames a round, best and median of {args.rounds} rounds (fps)")
    # Medians of rounds that alternate between the filters: a loaded moment hits them all alike.
    expr = statistics.median(figures['std.Expr "x 1 +"'])
    for label, _ in filters:
        fps = figures[label]
        print(f"{label:20} median {statistics.median(fps):7.1f}  best {max(fps):7.1f}"
              f"  median / Expr's median {statistics.median(fps) / expr:5.2f}")


if __name__ == "__main__":
    main()
