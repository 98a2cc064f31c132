#!/usr/bin/python3
"""Packs one of the files the server serves for browsers that take it so:
compress.py FILE OUT.gz OUT.br writes its gzip form (level 9, no name or
time, so the bytes depend on the file alone) and its Brotli form (quality
11; an empty file when Debian's python3-brotli is missing, which the server
then never offers)."""
import gzip
import sys

source, gz_path, br_path = sys.argv[1:4]
data = open(source, "rb").read()
with open(gz_path, "wb") as out:
    out.write(gzip.compress(data, compresslevel=9, mtime=0))
try:
    import brotli
    packed = brotli.compress(data, quality=11)
except ImportError:
    packed = b""
with open(br_path, "wb") as out:
    out.write(packed)
