#!/usr/bin/env python3
"""Markdown tables of whole commands, for time-cli.sh and time-window.sh.

    whole_commands.py processes < samples
        Lines "label<TAB>size<TAB>tool|cat<TAB>microseconds<TAB>peak KB", one
        per process, the command and cat on its input by turns. Per label and
        size: the median seconds of the command, that as a multiple of the
        median of the cat runs paired with it, and the median peak memory;
        sizes are columns, labels keep the order they first appear in.

    whole_commands.py window < lines
        The lines of orlenta-window-bench, one per process; a table per size:
        per command the first run, the median of the later runs, that as a
        multiple of the median warm memcpy of the image over the processes
        (times in ms), and the peak memory, also as a multiple of the image's
        bytes, in all and above the process with its empty window.

Commands keep the order in which they first appear. MB are 10^6 bytes.
"""
import statistics
import sys

KB = 1024  # as the kernel counts the resident set
MB = 1e6  # as the image sizes are given


def processes(lines):
    tool, cat, peak, cat_peak = {}, {}, {}, {}
    labels, sizes = [], []
    for line in lines:
        label, size, kind, micro, kb = line.rstrip("\n").split("\t")
        if label not in labels:
            labels.append(label)
        if size not in sizes:
            sizes.append(size)
        key = (label, size)
        if kind == "tool":
            tool.setdefault(key, []).append(int(micro) / 1e6)
            peak.setdefault(key, []).append(int(kb) * KB / MB)
        else:
            cat.setdefault(key, []).append(int(micro) / 1e6)
            cat_peak.setdefault(size, []).append(int(kb) * KB / MB)
    header = "| command | " + " | ".join(f"{s}: s | x cat | peak MB" for s in sizes) + " |"
    print(header)
    print("|---|" + "---:|---:|---:|" * len(sizes))
    cells = []
    for s in sizes:
        every_cat = [t for (label, size), times in cat.items() if size == s for t in times]
        cells.append(f"{statistics.median(every_cat):.3f} | 1.00 | "
                     f"{statistics.median(cat_peak[s]):.0f}")
    print("| `cat in > out` (all runs) | " + " | ".join(cells) + " |")
    for label in labels:
        cells = []
        for s in sizes:
            key = (label, s)
            if key not in tool:
                cells.append(" | | ")
                continue
            seconds = statistics.median(tool[key])
            ratio = seconds / statistics.median(cat[key])
            cells.append(f"{seconds:.3f} | {ratio:.1f} | {statistics.median(peak[key]):.0f}")
        print(f"| {label} | " + " | ".join(cells) + " |")


def window(lines):
    rows, sizes = {}, []
    for line in lines:
        name, width, height, first, median, copy, empty, peak, image, runs = line.split()
        size = f"{width} x {height}"
        if size not in sizes:
            sizes.append(size)
        rows.setdefault(size, []).append(
            (name, float(first) * 1000, float(median) * 1000, float(copy) * 1000,
             int(empty) * KB / MB, int(peak) * KB / MB, int(image) / MB))
    for size in sizes:
        copy = statistics.median(row[3] for row in rows[size])
        image = rows[size][0][6]
        print(f"{size}, image {image:.0f} MB, warm memcpy {copy:.2f} ms:\n")
        print("| command | first ms | median ms | x memcpy | peak MB | x image "
              "| above the empty window, x image |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name, first, median, _, empty, peak, _ in rows[size]:
            print(f"| {name} | {first:.0f} | {median:.0f} | {median / copy:.0f} | {peak:.0f} "
                  f"| {peak / image:.1f} | {(peak - empty) / image:.1f} |")
        print()


def main():
    mode = sys.argv[1] if len(sys.argv) == 2 else ""
    if mode == "processes":
        processes(sys.stdin)
    elif mode == "window":
        window(sys.stdin)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
