#!/usr/bin/env python3
"""Measures how grey the chart's grey ramp comes out in pictures of the example runs.

For each 24-bit BMP given it prints the median |R-G| and |B-G| (8-bit levels) over the
grey ramp of the chart that make_example_input.pl draws: the fifth of its eight bands,
less three rows at each band edge and the columns next to the white border. Frame N of
the chart is the first frame moved right by 8 x N pixels; the frame number is taken from
the "_frame<N>_" part of the file name, so the measured columns are always the same part
of the ramp, away from the seam of the move.

    python3 check_grey.py [--limit LEVELS] chart_awb_frame0_out0001.bmp ...

With --limit the exit status is 1 when a picture's median exceeds LEVELS.
"""

import re
import struct
import sys

EDGE_ROWS = 3      # rows left out next to the ramp's neighbouring bands
EDGE_COLUMNS = 8   # columns left out next to the border and the seam
FRAME_SHIFT = 8    # pixels the chart moves right per frame


def read_bmp(path):
    """The picture as (width, height, rows of (r, g, b) from the top)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError("%s: not a BMP file" % path)
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    if bits != 24 or width <= 0 or height == 0:
        raise ValueError("%s: not a 24-bit BMP" % path)
    stride = (width * 3 + 3) // 4 * 4
    if offset + stride * abs(height) > len(data):
        raise ValueError("%s: shorter than its header says" % path)
    rows = []
    for stored in range(abs(height)):
        start = offset + stored * stride
        row = data[start:start + width * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
    if height > 0:  # positive height: stored bottom-up
        rows.reverse()
    return width, abs(height), rows


def frame_number(path):
    match = re.search(r"_frame(\d+)_", path)
    return int(match.group(1)) if match else 0


def ramp_pixels(width, height, rows, frame):
    top = (4 * height + 7) // 8 + EDGE_ROWS         # first row of band 4
    bottom = (5 * height + 7) // 8 - EDGE_ROWS      # first row of band 5, less the edge
    shift = FRAME_SHIFT * frame
    for y in range(top, bottom):
        for x in range(width):
            source = (x - shift) % width            # the chart's own column
            if EDGE_COLUMNS <= source < width - EDGE_COLUMNS:
                yield rows[y][x]


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def measure(path):
    width, height, rows = read_bmp(path)
    pixels = list(ramp_pixels(width, height, rows, frame_number(path)))
    if not pixels:
        raise ValueError("%s: too small for the chart's grey ramp" % path)
    red = median(abs(r - g) for r, g, _ in pixels)
    blue = median(abs(b - g) for _, g, b in pixels)
    return red, blue, len(pixels)


def main(argv):
    limit = None
    if len(argv) >= 2 and argv[0] == "--limit":
        limit = int(argv[1])
        argv = argv[2:]
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    worst = 0
    for path in argv:
        try:
            red, blue, count = measure(path)
        except (OSError, ValueError) as problem:
            print("check_grey: %s" % problem, file=sys.stderr)
            return 2
        worst = max(worst, red, blue)
        print("%s: median |R-G| %d, |B-G| %d over %d ramp pixels" % (path, red, blue, count))
    return 1 if limit is not None and worst > limit else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
