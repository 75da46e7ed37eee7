#!/usr/bin/env python3
"""Where a colour first shows in a binary PPM screenshot: prints "x y", or "-1 -1".

    find-colour.py screen.ppm r,g,b
"""
import sys

data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
width = int(fields[1])
pixels = data[at + 1:]
want = bytes(int(v) for v in sys.argv[2].split(','))
i = pixels.find(want)
while i >= 0 and i % 3:
    i = pixels.find(want, i + 1)
print(-1, -1) if i < 0 else print((i // 3) % width, (i // 3) // width)
