"""Reads a .cube tinct wrote with colour-science, an independent parser, and holds it against
tinct's own bytes: lut_cube_read.py CUBE SIZE TITLE NODES_RGB
NODES_RGB holds tinct's result (8-bit RGB) for every node's colour, red fastest, as the file
lists them; only nodes on whole 8-bit colours are compared (the others are interpolated)."""
import sys
import warnings

import numpy as np

warnings.simplefilter("ignore")  # the optional SciPy and Matplotlib are not installed
import colour  # noqa: E402

cube, size, title, nodes = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
lut = colour.read_LUT(cube)
problems = []
if not isinstance(lut, colour.LUT3D):
    problems.append(f"read as {type(lut).__name__}, not a 3D LUT")
if lut.table.shape != (size, size, size, 3):
    problems.append(f"table shape {lut.table.shape}, expected {(size, size, size, 3)}")
if lut.name != title:
    problems.append(f"title {lut.name!r}, expected {title!r}")
if problems:
    sys.exit("; ".join(problems))
# tinct's bytes as [b][g][r] (red fastest), turned to colour-science's [r][g][b].
expected = np.fromfile(nodes, dtype=np.uint8).reshape(size, size, size, 3).transpose(2, 1, 0, 3)
whole = [k for k in range(size) if k * 255 % (size - 1) == 0]
ix = np.ix_(whole, whole, whole)
got = lut.table[ix]
want = expected[ix] / 255.0
worst = float(np.max(np.abs(got - want)))
if worst > 1e-6 + 1e-9:  # whole levels are written up to a unit of the 6th decimal above
    at = np.unravel_index(np.argmax(np.max(np.abs(got - want), axis=3)), got.shape[:3])
    rgb = tuple(whole[i] * 255 // (size - 1) for i in at)
    sys.exit(f"colour {rgb}: file has {got[at].tolist()}, tinct {want[at].tolist()} "
             f"(off by {worst:.2g})")
print(f"{len(whole) ** 3} whole-colour nodes agree")
