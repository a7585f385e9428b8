#!/usr/bin/env python3
"""ridava-dump's real outputs read back by Python's json and by jq.

    dump_json_check.py block CODEPAGE FILE   writes the test block's content
    dump_json_check.py check CODEPAGE DIR JQ checks the outputs in DIR

The block holds what JSON makes hard: escapes, control bytes, a lone CR,
0x01 inside a value, the empty group, an empty key and value, names that
differ only in case, and (in Shift_JIS) two keys whose invalid bytes decode
to the same name. Python's json reads each output with object_pairs_hook, so
that duplicate names stay visible, and must find exactly the table below; jq
must read each output to the same values (it keeps one of duplicate names).
"""
import json
import re
import subprocess
import sys

# The content: lines "GROUP.KEY<01>VALUE<CR><LF>", then a NUL and what the
# table never shows.
LINES = [
    (b"g", b"quote", b'say "hi" \\ back/slash'),
    (b"g", b"ctl", b"tab\tlf?\x02\x1f cr\rend"),
    (b"g", b"soh", b"a\x01b"),
    (b"g", b"", b""),
    (b"", b"k", b"empty group"),
    (b"c", b"K", b"upper"),
    (b"c", b"k", b"lower"),
]
JAPANESE = {932: (b"\x96\xbc\x91\x4f", b"\x92\x6c\x82\xcd\x93\xfa\x96\x7b"),
            65001: ("名前".encode(), "値は日本".encode())}
INVALID = {932: [(b"d", b"\x81 x", b"1"), (b"d", b"\x82 x", b"2")],  # both decode to "\ufffd x"
           65001: [(b"d", b"\xc0\xaf", b"1"), (b"d", b"\xc1\xbf", b"2")]}


def lines(code_page):
    name, value = JAPANESE[code_page]
    return LINES + [(b"j", name, value)] + INVALID[code_page]


def content(code_page):
    text = b"".join(g + b"." + k + b"\x01" + v + b"\r\n" for g, k, v in lines(code_page))
    return text + b"\x00h.k\x01hidden\r\n"


def decode(code_page, raw):
    if code_page == 65001:
        return raw.decode("utf-8", "replace")
    # Shift_JIS as the tool reads it: a lead byte before a space is U+FFFD
    # alone (Python's codec agrees on the bytes used here otherwise).
    return raw.replace(b"\x81 ", b"\xef\xbf\xbd ").replace(b"\x82 ", b"\xef\xbf\xbd ").decode(
        "utf-8" if raw.startswith((b"\x81", b"\x82")) else "cp932")


def expected_groups(code_page):
    """The table as the grouped report orders it: groups, then keys, in byte
    order; each group with its id entry; later values win."""
    table = {}
    for g, k, v in lines(code_page):
        table.setdefault(g, {})[b"id"] = g
        table[g][k] = v
    return [(decode(code_page, g), [(decode(code_page, k), decode(code_page, v)) for k, v in sorted(entries.items())])
            for g, entries in sorted(table.items())]


def pairs(items):
    return list(items)


def read_json(text):
    return json.loads(text, object_pairs_hook=pairs)


def jq(jq_path, text):
    out = subprocess.run([jq_path, "-c", "."], input=text.encode(), capture_output=True, check=True)
    return [json.loads(line) for line in out.stdout.decode().splitlines()]


def as_dicts(groups):
    return {g: dict(entries) for g, entries in groups}


def main():
    if sys.argv[1] == "block":
        with open(sys.argv[3], "wb") as f:
            f.write(content(int(sys.argv[2])))
        return 0
    code_page, folder, jq_path = int(sys.argv[2]), sys.argv[3], sys.argv[4]
    data = content(code_page)
    in_use = data.index(b"\x00")
    numbers = [("total", len(data) + 4), ("in_use", in_use)]
    groups = expected_groups(code_page)
    failures = []
    checks = [0]

    def check(name, got, want):
        checks[0] += 1
        if got != want:
            failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")

    def output(name):
        with open(f"{folder}/{name}", "rb") as f:
            raw = f.read()
        check(f"{name} ends its lines with CR LF", raw.endswith(b"\r\n") and b"\n" not in raw.replace(b"\r\n", b""),
              True)
        return raw.decode("utf-8")

    table = output("table.json")
    check("--json, Python", read_json(table), numbers + [("groups", [(g, e) for g, e in groups])])
    check("--json, jq", jq(jq_path, table), [dict(numbers, groups=as_dicts(groups))])

    status = output("status.json")
    check("--json --status, Python", read_json(status), numbers)
    check("--json --status, jq", jq(jq_path, status), [dict(numbers)])

    values = output("get.json")
    wanted = [dict(entries)[key] for g, entries in groups if g == "g" for key in ("ctl", "quote", "soh")]
    check("--get --json, Python", [read_json(line) for line in values.splitlines()], wanted)
    check("--get --json, jq", jq(jq_path, values), wanted)

    watch = output("watch.jsonl").splitlines()
    check("--watch --json --changes: one line so far", len(watch), 1)
    first = read_json(watch[0])
    check("watch line's names", [name for name, _ in first], ["time", "total", "in_use", "groups"])
    check("watch line's time", bool(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d", first[0][1])),
          True)
    check("watch line, Python", first[1:], numbers + [("groups", groups)])
    check("watch line, jq", {k: v for k, v in jq(jq_path, watch[0])[0].items() if k != "time"},
          dict(numbers, groups=as_dicts(groups)))

    for failure in failures:
        print("FAIL", failure)
    print(f"code page {code_page}: {checks[0] - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
