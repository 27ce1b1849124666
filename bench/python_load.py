#!/usr/bin/env python3
"""Times, inside one Python process, what a script does first with a mesh:
zotools.Mesh.load, then one field of every polygon read into a NumPy array of
its own. Prints the median of RUNS such runs in milliseconds.

Usage: python_load.py MESH RUNS
"""
import statistics
import sys
import time

import zotools


def main():
    path, runs = sys.argv[1], int(sys.argv[2])
    times = []
    for _ in range(3 + runs):  # the first three warm up, as hyperfine's do
        start = time.perf_counter()
        mesh = zotools.Mesh.load(path)
        textures = mesh.polygons["texture"].copy()
        times.append(time.perf_counter() - start)
        assert len(textures) == mesh.polygon_count
        del mesh, textures
    print("%.3f" % (1000 * statistics.median(times[3:])))


if __name__ == "__main__":
    main()
