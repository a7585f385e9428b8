#!/usr/bin/env python3
"""The model's CSV read back by Python's csv module, as a spreadsheet would:
the byte order mark, the header, every value with its commas, quotes and
line ends, an absent value as an empty field, the time column as a local
date and time, and the seconds from the start.

    csv_read_back.py <csv_tool>
"""
import csv
import datetime
import io
import subprocess
import sys

NAMES = ["time.utc", "a,b", 'say "x"', "日本"]
# (UTC ms, offset minutes, values: None for absent)
ROWS = [
    (1797139518129, 540, ["1", "a,b", 'he said "hi"', "日本語"]),
    (1797139519129, 540, ["line\nbreak", "cr\ronly", "crlf\r\nboth", ""]),
    (1797139520629, -330, [None, "x", None, ",\""]),
]


def main(tool):
    lines = []
    for utc, offset, values in ROWS:
        fields = [str(utc), str(offset)] + [
            "\\N" if v is None else v.replace("\r", "\\r").replace("\n", "\\n") for v in values]
        lines.append("\t".join(fields))
    out = subprocess.run([tool] + NAMES, input="\n".join(lines).encode(), capture_output=True, check=True).stdout
    assert out.startswith(b"\xef\xbb\xbf"), out[:8]
    assert out.endswith(b"\r\n")
    text = out.decode("utf-8-sig")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    assert rows[0] == ["time", "seconds"] + NAMES, rows[0]
    assert len(rows) == 1 + len(ROWS), rows
    start = ROWS[0][0]
    for (utc, offset, values), row in zip(ROWS, rows[1:]):
        when = datetime.datetime.strptime(row[0], "%Y-%m-%d %H:%M:%S.%f")
        local = datetime.datetime(1970, 1, 1) + datetime.timedelta(milliseconds=utc, minutes=offset)
        assert when == local, (row[0], local)
        assert float(row[1]) == (utc - start) / 1000, row[1]
        assert row[2:] == ["" if v is None else v for v in values], (row[2:], values)
    # A present empty value is written as "" (quoted), an absent one as nothing.
    assert ',""\r\n' in text and text.count("\r\n") >= len(ROWS) + 1, text
    print("csv_read_back: %d rows read back" % len(ROWS))


if __name__ == "__main__":
    main(sys.argv[1])
