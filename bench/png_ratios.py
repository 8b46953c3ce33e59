#!/usr/bin/env python3
"""Turns Google Benchmark JSON files of orlenta_png_bench into the PNG figures.

    png_ratios.py results.json [more.json ...]

Each file is one process. Within a file it takes the median of the
repetitions (or the single run) of each benchmark and divides the new
writer's time by the old one's and by the copy's of the same size. Prints,
per picture and size, the median over the files and, in brackets, the
lowest and highest ratio, and both file sizes.
"""
import json
import statistics
import sys


def times(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = [r for r in runs if r.get("aggregate_name") == "median"]
    chosen = medians or [r for r in runs if r.get("run_type", "iteration") == "iteration"]
    result = {}
    for r in chosen:
        name = r.get("run_name", r["name"])
        operation, size = name.rsplit("/", 1)
        result[(operation, int(size))] = (r["real_time"], r.get("bytes"))
    return result


def spread(values, digits=2):
    text = f"{statistics.median(values):.{digits}f}"
    if len(values) > 1:
        text += f" ({min(values):.{digits}f}-{max(values):.{digits}f})"
    return text


def main():
    runs = [times(path) for path in sys.argv[1:]]
    keys = runs[0].keys()
    sizes = sorted({size for _, size in keys})
    pictures = sorted({op.split("/", 1)[1] for op, _ in keys if op.startswith("PngNew/")})
    print("| picture | size | new ms | old ms | copy ms | new / old | new / copy"
          " | new bytes | old bytes |")
    print("|---|---|---|---|---|---|---|---|---|")
    for picture in pictures:
        for size in sizes:
            new = [run[(f"PngNew/{picture}", size)] for run in runs]
            old = [run[(f"PngOld/{picture}", size)] for run in runs]
            copy = [run[("Copy", size)][0] for run in runs]
            ratio = [n[0] / o[0] for n, o in zip(new, old)]
            per_copy = [n[0] / c for n, c in zip(new, copy)]
            print(f"| {picture} | {size} | {statistics.median(n[0] for n in new):.0f}"
                  f" | {statistics.median(o[0] for o in old):.0f}"
                  f" | {statistics.median(copy):.1f} | {spread(ratio, 3)} | {spread(per_copy, 1)}"
                  f" | {new[0][1]:.0f} | {old[0][1]:.0f} |")


if __name__ == "__main__":
    main()
