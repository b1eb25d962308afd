#!/usr/bin/env python3
"""Report the framing and the records of a CSV file as JSON.

Used by the browser tests as a reader that shares no code with the exporter:
the records come from Python's csv module, the framing checks from the raw bytes.
"""
import csv
import io
import json
import sys


def main(path):
    with open(path, "rb") as handle:
        data = handle.read()
    text = data.decode("utf-8")
    report = {
        "bom": data.startswith(b"\xef\xbb\xbf"),
        # Every line feed must be part of a CR LF pair (quoted line breaks included
        # would be LF alone, but the exports here hold none).
        "crlfOnly": data.count(b"\n") == data.count(b"\r\n"),
        "finalLineBreak": data.endswith(b"\n") or data.endswith(b"\r"),
        "rows": list(csv.reader(io.StringIO(text, newline=""), strict=True)),
    }
    json.dump(report, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
