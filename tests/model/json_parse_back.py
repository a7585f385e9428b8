#!/usr/bin/env python3
"""The model's JSON lines read back by Python's json and by jq.

Block contents, fixed and generated from a fixed seed, go through
json_lines_tool; every line must parse (Python's json with object_pairs_hook,
so duplicate names stay visible), equal what this script derives on its own
(the entry rules byte by byte, UTF-8 decoded by Python's codec, which puts
one U+FFFD for each maximal subpart), be byte for byte what Python's own
json.dumps writes for those strings, and parse in jq to the same values.

    json_parse_back.py <json_lines_tool> <jq>
"""
import codecs
import json
import random
import struct
import subprocess
import sys

TIME = "2026-12-12T21:40:49.123+09:00"

replaced = [0]


def count_replacement(error):
    replaced[0] += 1
    return "\ufffd", error.end


codecs.register_error("count_replacement", count_replacement)


def decode(b):
    return b.decode("utf-8", "count_replacement")


def parse(content):
    """The entry rules, a byte at a time: {id: {key: value}} of bytes."""
    table = {}
    gid, key, value = bytearray(), bytearray(), bytearray()
    state = "id"
    for b in content:
        if b == 0:
            break
        c = bytes([b])
        if state == "id":
            if c == b".":
                table.setdefault(bytes(gid), {})[b"id"] = bytes(gid)
                state = "key"
            else:
                gid += c
        elif state == "key":
            if c == b"\x01":
                state = "value"
            else:
                key += c
        elif state == "value":
            if c == b"\r":
                state = "cr"
            else:
                value += c
        else:
            if c == b"\n":
                table[bytes(gid)][bytes(key)] = bytes(value)
                gid, key, value = bytearray(), bytearray(), bytearray()
                state = "id"
            else:
                value += b"\r"
                if c != b"\r":
                    value += c
                    state = "value"
    return table


def in_use(content):
    nul = content.find(b"\0")
    return len(content) if nul < 0 else nul


def numbers(content):
    return [("total", len(content) + 4), ("in_use", in_use(content))]


def groups(table):
    """[(id, [(key, value), ...]), ...] decoded, in byte order."""
    return [(decode(g), [(decode(k), decode(v)) for k, v in sorted(table[g].items())]) for g in sorted(table)]


def changes(before, after):
    """(set, removed) as ordered pairs, by group then key in byte order."""
    set_, removed = [], []
    for g in sorted(set(before) | set(after)):
        old, new = before.get(g, {}), after.get(g, {})
        changed = [(decode(k), decode(new[k])) for k in sorted(new) if old.get(k) != new[k]]
        gone = [decode(k) for k in sorted(old) if k not in new]
        if changed:
            set_.append((decode(g), changed))
        if gone:
            removed.append((decode(g), gone))
    return set_, removed


def dumps(value):
    """What Python writes: strings escaped as the lines must be."""
    if isinstance(value, str):
        return json.dumps(value, ensure_ascii=False)
    if isinstance(value, int):
        return str(value)
    if value and isinstance(value[0], tuple):
        return "{" + ",".join(dumps(k) + ":" + dumps(v) for k, v in value) + "}"
    if isinstance(value, list) and value and isinstance(value[0], str):
        return "[" + ",".join(dumps(v) for v in value) + "]"
    return "{}"


def pairs(items):
    return items


FIXED = [
    b"b.name\x01Two\r\na.name\x01One\r\na.age\x0110\r\n",
    b"", b"\0", b".\x01\r\n", b"g.k\"\\\x01\t\b\f\n\x1f\x7f/\x01\r\r\n",
    b"\xe8\xa8\xad\xe5\xae\x9a.\xe5\x90\x8d\x01\xe5\x80\xa4\xf0\x9f\x98\x80\r\n",
    b"\xff.k\xc0\xaf\x01\xed\xa0\x80 \xe3\x81\r\n\xf0\x9f\x98.x\x01\xe3\r\n",
    b"\x81.k\x011\r\n\x80.k\x012\r\ng.\xff\x01a\r\ng.\xfe\x01b\r\n",
    b"p.id\x01own\r\nq.id\x01own\r\nq.k\x01v\r\n",
]

PIECES = [b"a", b"b", b"id", b"x", b".", b"\x01", b"\r", b"\n", b"\"", b"\\", b"\t", b"\x1f", b"\x7f",
          "値".encode(), "設定".encode(), "😀".encode(), b"\xe3\x81", b"\xed\xa0\x80", b"\xc0\xaf",
          b"\xf0\x9f\x98", b"\x80", b"\xff", b"\x82\xa0", b"\xef\xbf\xbd"]


def word(rng):
    return b"".join(rng.choice(PIECES) for _ in range(rng.randrange(0, 4)))


def line(rng):
    return word(rng) + b"." + word(rng) + b"\x01" + word(rng) + b"\r\n"


def generated(rng):
    lines = [line(rng) for _ in range(rng.randrange(0, 12))]
    if rng.random() < 0.1:
        lines.insert(rng.randrange(len(lines) + 1), b"\0" + word(rng))
    return lines


def mutated(rng, lines):
    lines = list(lines)
    for _ in range(rng.randrange(0, 4)):
        choice = rng.random()
        if choice < 0.4 or not lines:
            lines.insert(rng.randrange(len(lines) + 1), line(rng))
        elif choice < 0.7:
            del lines[rng.randrange(len(lines))]
        else:
            rng.shuffle(lines)
    return lines


def cases():
    for content in FIXED:
        yield b"", content
        yield content, b""
    rng = random.Random(17)
    for _ in range(400):
        before = generated(rng)
        yield b"".join(before), b"".join(mutated(rng, before))


def read_back(line, failures, name):
    """The line as Python's json reads it, names in pairs; None when it
    cannot, with the reason among the failures."""
    try:
        return json.loads(line.decode("utf-8"), object_pairs_hook=pairs)
    except (UnicodeDecodeError, ValueError) as error:
        failures.append(f"{name}: {line!r} does not read back: {error}")
        return None


def check(tool, jq):
    records = list(cases())
    stdin = b"".join(struct.pack("<I", len(b)) + b + struct.pack("<I", len(a)) + a for b, a in records)
    out = subprocess.run([tool], input=stdin, stdout=subprocess.PIPE, check=True).stdout
    assert out.endswith(b"\r\n") or not out, "the output does not end with CR LF"
    lines = out.split(b"\r\n")[:-1]
    failures = []
    json_lines = []
    at = 0
    for before, after in records:
        name = f"before {before!r}, after {after!r}"
        replaced[0] = 0
        new, old = parse(after), parse(before)
        expected_table = numbers(after) + [("groups", groups(new))]
        expected_replacements = replaced[0]
        expected = [
            [("total", len(after) + 4), ("in_use", in_use(after)), ("groups", groups(new))],
            [("time", TIME)] + numbers(before) + [("groups", groups(old))],
            [("time", TIME)] + numbers(after) + list(zip(("set", "removed"), changes(old, new))),
            numbers(after),
        ]
        for want in expected:
            got = lines[at]
            at += 1
            read = read_back(got, failures, name)
            if read is None:
                continue
            json_lines.append(got)
            if read != want:
                failures.append(f"{name}: {got!r} read back differs from {want!r}")
            elif got.decode("utf-8") != dumps(want):
                failures.append(f"{name}: {got!r} is not Python's {dumps(want)!r}")
        count, entries = map(int, lines[at].split())
        at += 1
        if count != expected_replacements:
            failures.append(f"{name}: {count} replacements counted, Python's codec made {expected_replacements}")
        values = [v for _, entries_ in expected_table[2][1] for _, v in entries_]
        if entries != len(values):
            failures.append(f"{name}: {entries} entries, expected {len(values)}")
            break
        for want in values:
            got = lines[at]
            at += 1
            read = read_back(got, failures, name)
            if read is None:
                continue
            json_lines.append(got)
            if read != want or got.decode("utf-8") != dumps(want):
                failures.append(f"{name}: value line {got!r}, expected {dumps(want)!r}")
    if at != len(lines):
        failures.append(f"{len(lines) - at} lines more than expected")

    jq_out = subprocess.run([jq, "-c", "."], input=b"\n".join(json_lines), stdout=subprocess.PIPE, check=True).stdout
    jq_lines = jq_out.decode("utf-8").split("\n")[:-1]
    if len(jq_lines) != len(json_lines):
        failures.append(f"jq read {len(jq_lines)} values from {len(json_lines)} lines")
    else:
        for ours, theirs in zip(json_lines, jq_lines):
            if json.loads(ours.decode("utf-8")) != json.loads(theirs):
                failures.append(f"jq reads {ours!r} as {theirs!r}")

    for failure in failures[:20]:
        print(failure)
    print(f"{len(records)} contents, {len(json_lines)} JSON lines, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1], sys.argv[2]))
