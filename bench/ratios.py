#!/usr/bin/env python3
"""Turns Google Benchmark JSON files of orlenta_bench into multiples of the copy.

    ratios.py results.json [more.json ...]

Each file is one process. Within a file it uses the medians of the
repetitions where there are any, else the single runs, and divides each
operation's time by Copy of the same size from the same file. With several
files it prints the median over the files of both, and the range of the
ratios: on a virtual machine each process gets its own placement of the
images in memory, and the ratios vary more between processes than within
one. Prints one Markdown table row per operation, and the radius 50 /
radius 2 ratio.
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
        result.setdefault(int(size), {})[operation] = r["real_time"]
    return result


def cell(values, ratios):
    text = f"{statistics.median(values):.2f} ms, {statistics.median(ratios):.2f}"
    if len(ratios) > 1:
        text += f" ({min(ratios):.2f}-{max(ratios):.2f})"
    return text


def main():
    runs = [times(path) for path in sys.argv[1:]]
    sizes = sorted(runs[0])
    operations = [op for op in runs[0][sizes[0]] if op != "Copy"]
    print("| operation | " + " | ".join(f"{s} x {s}: ms, x copy" for s in sizes) + " |")
    print("|---|" + "---|" * len(sizes))
    copies = {s: [run[s]["Copy"] for run in runs] for s in sizes}
    print("| Copy | " + " | ".join(f"{statistics.median(copies[s]):.2f} ms, 1.00" for s in sizes) + " |")
    for op in operations:
        cells = []
        for s in sizes:
            values = [run[s][op] for run in runs]
            cells.append(cell(values, [run[s][op] / run[s]["Copy"] for run in runs]))
        print(f"| {op} | " + " | ".join(cells) + " |")
    for s in sizes:
        if "PixelErrors/Radius2" in runs[0][s] and "PixelErrors/Radius50" in runs[0][s]:
            ratios = [run[s]["PixelErrors/Radius50"] / run[s]["PixelErrors/Radius2"] for run in runs]
            print(f"\nradius 50 / radius 2 at {s} x {s}: {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()
