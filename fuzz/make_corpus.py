#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus from the cases the tests use: block
contents for grouped_text_fuzz, whole block images (header included) for
block_image_fuzz, pairs of contents (a split byte, before, after) for
script_output_fuzz. Run from the repository root; the output is the same on
every run."""
import hashlib
import os
import struct
import zlib

S, CR, LF, NUL = '\x01', '\r', '\n', '\x00'

CONTENTS = [
    'b.name' + S + 'Two' + CR + LF + 'a.name' + S + 'One' + CR + LF + 'a.age' + S + '10' + CR + LF + NUL,
    '', NUL + 'x.k' + S + 'v' + CR + LF, 'abc' + S + 'def' + CR + LF + 'ghi',
    'x.k' + S + 'v', 'x.k', 'x.k' + S + 'v' + CR,
    'x.k' + S + 'a' + CR + 'b' + CR + LF, 'x.k' + S + 'a' + CR + CR + LF,
    'x.k' + S + '1' + CR + LF + 'x.k' + S + '2' + CR + LF,
    'x.id' + S + 'other' + CR + LF, 'x.id' + S + 'other' + CR + LF + 'x.k' + S + 'v' + CR + LF,
    'x.id' + S + 'other' + CR + LF + 'x.k',
    'b.k' + S + 'v' + CR + LF + '.k' + S + 'v' + CR + LF,
    'junk' + CR + LF + 'x.k' + S + 'v' + CR + LF, 'x.k' + CR + LF + 'y.j' + S + 'v' + CR + LF,
    'x.k' + S + 'a' + S + 'b' + CR + LF, 'x.a.b' + S + 'v' + CR + LF, 'x.' + S + CR + LF,
    'x.k' + S + 'v' + CR + LF + NUL + 'y.j' + S + 'w' + CR + LF, 'x.k' + S + 'ab' + NUL + 'c' + CR + LF,
    'g.ab' + S + '3' + CR + LF + 'g.\x82\xa0' + S + '5' + CR + LF + 'g.a' + S + '2' + CR + LF + 'g.B' + S + '1' + CR + LF,
    '\xe3.k' + S + '1' + CR + LF + 'ab.k' + S + '2' + CR + LF + 'a.k' + S + '3' + CR + LF + 'A.k' + S + '4' + CR + LF,
    'a.b' + S + 'c' + CR + LF + 'd.e' + S + 'f' + S + 'g' + CR + LF,
    'group-0001.key-0000000000000001' + S + 'a value longer than sixteen bytes' + CR + LF
    + 'group-0001.key-0000000000000002' + S + 'v' + CR + LF,
    '.' * 40, CR * 40, S * 40, (CR + LF) * 20,
]


def header(total):
    return struct.pack('<I', total & 0xFFFFFFFF)


def write(folder, data):
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


for text in CONTENTS:
    data = text.encode('latin-1')
    write('fuzz/corpus/grouped_text_fuzz', data)
    write('fuzz/corpus/block_image_fuzz', header(len(data) + 4) + data)

for image in [header(4), header(4) + b'abc', header(10) + b'ab\0cde', header(6) + b'abcdef',
              header(8) + b'abc', header(0xFFFFFFFF) + b'abc', header(3) + b'abc', header(0) + b'abc',
              b'\x08\x00\x00', b'', header(100) + b'x' * 40 + b'\0' + b'y' * 55]:
    write('fuzz/corpus/block_image_fuzz', image)

UTF8 = ['g.\xe8\xa8\xad\xe5\xae\x9a' + S + '\xe5\x80\xa4 \xf0\x9f\x98\x80' + CR + LF,
        '\xff.k\xc0\xaf' + S + '\xed\xa0\x80 \xe3\x81' + CR + LF + '\xf0\x9f\x98.x' + S + '\xe3' + CR + LF,
        'g.k' + S + '"\\\t\x1f' + CR + LF]
for before, after in zip(CONTENTS + UTF8, CONTENTS[1:] + UTF8 + CONTENTS[:1]):
    b, a = before.encode('latin-1'), after.encode('latin-1')
    total = 1 + len(b) + len(a)
    # The split byte s puts 1 + (total - 1) * s // 256 bytes before "after".
    for s in range(256):
        if 1 + (total - 1) * s // 256 == 1 + len(b):
            write('fuzz/corpus/script_output_fuzz', bytes([s]) + b + a)
            break

# Recordings for recording_read_fuzz, after its first byte (0: as they are,
# 1: checksums made right first): whole files, gaps, deltas, a cut end and
# damaged ones.
MAGIC = b'\x89RDV\r\n\x1a\n'
ABSENT, EMPTY, WHOLE, DELTA = 0, 1, 2, 3


def frame(kind, payload=b'', utc_ms=1765575649123, offset=540):
    head = struct.pack('<IBqh', len(payload), kind, utc_ms, offset)
    head += struct.pack('<I', zlib.crc32(head))
    body = head + payload
    return body + struct.pack('<I', zlib.crc32(body))


def varint(n):
    out = b''
    while n >= 0x80:
        out += bytes([n & 0x7F | 0x80])
        n >>= 7
    return out + bytes([n])


def delta(size, *edits):
    out = varint(size)
    for keep, drop, insert in edits:
        out += varint(keep) + varint(drop) + varint(len(insert)) + insert
    return out


START = MAGIC + struct.pack('<I', 1)
first = ('a.k' + S + 'v' + CR + LF + NUL + 'after').encode('latin-1')
RECORDINGS = [
    START,
    START + frame(WHOLE, first),
    START + frame(WHOLE, first) + frame(DELTA, delta(len(first) + 1, (4, 1, b'wx'), (len(first) - 5, 0, b''))),
    START + frame(ABSENT) + frame(EMPTY) + frame(WHOLE, b'x.k\x01\x93\xfa\r\n') + frame(ABSENT),
    START + frame(WHOLE, b'abc') + frame(DELTA, delta(2, (1, 1, b''), (1, 0, b''))) + frame(WHOLE, b'')[:-3],
    START + frame(WHOLE, b'abc') + frame(DELTA, delta(9, (9, 0, b''))),
    START + frame(DELTA, delta(1, (0, 0, b'x'))),
    START + frame(9, b'?'),
    MAGIC + struct.pack('<I', 2) + frame(WHOLE, b'abc'),
    START[:7],
]
for recording in RECORDINGS:
    write('fuzz/corpus/recording_read_fuzz', b'\x00' + recording)
    write('fuzz/corpus/recording_read_fuzz', b'\x01' + recording)
