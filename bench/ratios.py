#!/usr/bin/env python3
"""Turns a Google Benchmark JSON file of orlenta_bench into multiples of the copy.

    ratios.py results.json

Uses the medians of the repetitions where there are any, else the single
runs; prints one Markdown table row per operation with its time and its
ratio to Copy of the same size, and the radius 50 / radius 2 ratio.
"""
import json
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


def main():
    by_size = times(sys.argv[1])
    sizes = sorted(by_size)
    operations = [op for op in by_size[sizes[0]] if op != "Copy"]
    print("| operation | " + " | ".join(f"{s} x {s}: ms, x copy" for s in sizes) + " |")
    print("|---|" + "---|" * len(sizes))
    print("| Copy | " + " | ".join(f"{by_size[s]['Copy']:.2f} ms, 1.00" for s in sizes) + " |")
    for op in operations:
        cells = []
        for s in sizes:
            t = by_size[s][op]
            cells.append(f"{t:.2f} ms, {t / by_size[s]['Copy']:.2f}")
        print(f"| {op} | " + " | ".join(cells) + " |")
    for s in sizes:
        r2 = by_size[s].get("PixelErrors/Radius2")
        r50 = by_size[s].get("PixelErrors/Radius50")
        if r2 and r50:
            print(f"\nradius 50 / radius 2 at {s} x {s}: {r50 / r2:.2f}")


if __name__ == "__main__":
    main()
