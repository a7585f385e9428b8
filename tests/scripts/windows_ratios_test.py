#!/usr/bin/env python3
"""bench/windows_ratios.py on made-up timings: the Windows JSON holds exactly
what --measures asks ratio_timing for, and each case moves one figure across
its target; the exit code and the rows marked MISSED must follow."""
import contextlib
import io
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "..", "bench", "windows_ratios.py")
sys.path.insert(0, os.path.join(here, "..", "..", "bench"))
import windows_ratios  # noqa: E402

MS = 1e6


def windows_json(changes):
    """Every target met with room: the report 40x faster than the baseline,
    the raw text and the status line at the copy's time, 20 copies of L."""
    names = subprocess.run([sys.executable, script, "--measures"], check=True, capture_output=True,
                           text=True).stdout.split()
    times = {}
    for name in names:
        measure, _ = name.split("/")
        times[name] = {"BuildGroupedText": 20 * MS, "Baseline": 800 * MS, "Memcpy": 1 * MS,
                       "MemcpyInto": 1 * MS, "ToRawText": 1 * MS, "FormatStatusLine": 1 * MS}[measure]
    data = {"repetitions": 3, "times_ns": times, "heap_held": {"BuildGroupedText/L": 5 * 2**20},
            "content_bytes": {"L": 16 * 2**20}}
    for path, value in changes.items():
        section, key = path
        data[section][key] = value
    return data


def native_json(copies):
    """Google Benchmark's JSON: three repetitions (the best is taken) and the
    aggregates, which are not."""
    runs = []
    for block in ("L", "many_groups", "one_group"):
        for name, best in (("BuildGroupedText", copies * MS), ("Memcpy", 1 * MS), ("MemcpyInto", 1 * MS)):
            full = f"{name}/{block}"
            for scale in (1.5, 1.0, 1.2):
                runs.append({"name": full, "run_name": full, "run_type": "iteration", "real_time": best * scale})
            # Were it taken, the native report would count a tenth as many copies.
            aggregate = best / 10 if name == "BuildGroupedText" else best
            runs.append({"name": full + "_mean", "run_name": full, "run_type": "aggregate",
                         "aggregate_name": "mean", "real_time": aggregate})
    return {"benchmarks": runs}


# (what the case changes in the Windows JSON, the native report in copies,
# the exit code, the rows that must be MISSED)
CASES = [
    ("every target met", {}, 20, 0, []),
    ("parity at its limit", {("times_ns", "BuildGroupedText/one_group"): 25 * MS}, 20, 0, []),
    ("parity just missed on one block, against both copies",
     {("times_ns", "BuildGroupedText/one_group"): 25.2 * MS}, 20, 1,
     ["Parity: BuildGroupedText in copies (fresh string), Windows vs native | one_group",
      "Parity: BuildGroupedText in copies (buffer allocated beforehand), Windows vs native | one_group"]),
    ("parity missed against the copy into a buffer only",
     {("times_ns", "MemcpyInto/L"): 0.5 * MS}, 20, 1,
     ["Parity: BuildGroupedText in copies (buffer allocated beforehand), Windows vs native | L"]),
    ("the native report faster: parity missed on every block", {}, 15.9, 1,
     [f"Parity: BuildGroupedText in copies ({kind}), Windows vs native | {block}"
      for kind in ("fresh string", "buffer allocated beforehand") for block in ("L", "many_groups", "one_group")]),
    ("a speed target missed", {("times_ns", "Baseline/S"): 50 * MS}, 20, 1, ["BuildGroupedText vs Baseline | S"]),
    ("a floor target missed", {("times_ns", "ToRawText/M"): 1.6 * MS}, 20, 1, ["ToRawText vs memcpy | M"]),
    ("the heap target missed", {("heap_held", "BuildGroupedText/L"): 17 * 2**20}, 20, 1,
     ["BuildGroupedText heap held | L"]),
]


def run_case(changes, native_copies):
    with tempfile.TemporaryDirectory() as folder:
        windows_path = os.path.join(folder, "windows.json")
        native_path = os.path.join(folder, "native.json")
        with open(windows_path, "w") as f:
            json.dump(windows_json(changes), f)
        with open(native_path, "w") as f:
            json.dump(native_json(native_copies), f)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = windows_ratios.main(["windows_ratios.py", windows_path, native_path])
        return code, out.getvalue()


def main():
    failures = 0
    for name, changes, native_copies, want_code, want_missed in CASES:
        code, out = run_case(changes, native_copies)
        missed = sorted(" | ".join(line.split(" | ")[:2]).lstrip("| ") for line in out.splitlines()
                        if line.endswith("| MISSED |"))
        if code != want_code or missed != sorted(want_missed):
            failures += 1
            print(f"FAIL {name}: exit {code}, missed {missed}; wanted exit {want_code}, missed {want_missed}")
            print(out)
    print(f"{len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
