#!/usr/bin/env python3
"""Cuts a font down to the characters of the game's text files, plus Latin and kana.

Usage: font-subset.py FONT OUT TEXT.xml...
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def main() -> int:
    font, out, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    chars = set()
    for path in texts:
        for node in ET.parse(path).iter():
            chars.update(node.text or "")
            chars.update(node.get("id") or "")
    # Texts the code writes itself ("円" after a score, the bill's currency sign).
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for folder in ("game", "content"):
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                        chars.update(c for c in f.read() if ord(c) > 0x7E)
    # Texts the code builds itself (scores, prices, counters) use these.
    ranges = [(0x20, 0x7E), (0xA0, 0x17F), (0x2010, 0x206F), (0x20A0, 0x20BF), (0x2190, 0x21FF),
              (0x3000, 0x30FF), (0xFF01, 0xFF9F)]
    codes = {ord(c) for c in chars if ord(c) >= 0x20}
    for lo, hi in ranges:
        codes.update(range(lo, hi + 1))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    unicodes = ",".join(f"U+{c:04X}" for c in sorted(codes))
    subprocess.run(["pyftsubset", font, f"--unicodes={unicodes}", f"--output-file={out}",
                    "--layout-features=*", "--no-hinting", "--desubroutinize"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
