#!/usr/bin/python3
"""make_doc_text.py DEST [--size BYTES]

Writes a benchmark input of plain text to DEST: the compressed package
documentation under /usr/share/doc (*.gz, in sorted path order),
decompressed and concatenated, skipping any file that holds a NUL byte
(not text), and cut at --size bytes (default 32 MiB). The result depends
only on the documentation installed, so the same machine makes the same
file again.
"""
import argparse
import gzip
import pathlib
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[2].strip())
    parser.add_argument("dest")
    parser.add_argument("--size", type=int, default=32 * 1024 * 1024)
    parser.add_argument("--root", default="/usr/share/doc")
    args = parser.parse_args()

    parts = []
    total = 0
    for path in sorted(pathlib.Path(args.root).rglob("*.gz")):
        if total >= args.size:
            break
        if not path.is_file():
            continue
        try:
            data = gzip.decompress(path.read_bytes())
        except (OSError, EOFError):
            continue
        if b"\0" in data:
            continue
        parts.append(data)
        total += len(data)
    text = b"".join(parts)[: args.size]
    if len(text) < args.size:
        print(f"only {len(text)} bytes of documentation text found", file=sys.stderr)
    pathlib.Path(args.dest).write_bytes(text)
    print(f"{args.dest}: {len(text)} bytes")


if __name__ == "__main__":
    main()
