#!/usr/bin/env python3
"""Finishes the built page: the HTML, the web app manifest and the service worker, stamped with
the build's version, and every text and binary file precompressed (gzip and brotli) once.

Usage: finish-page.py PAGE_DIR SOURCE_DIR
PAGE_DIR holds the linked game (sushi-counter.js, .wasm, .data) and icons/; SOURCE_DIR is
scripts/web (index.html, sw.js).
"""
import gzip
import hashlib
import json
import os
import subprocess
import sys

GAME = ["sushi-counter.js", "sushi-counter.wasm", "sushi-counter.data"]
ICONS = ["icons/icon-192.png", "icons/icon-512.png", "icons/maskable-192.png", "icons/maskable-512.png",
         "icons/apple-touch-icon.png", "icons/favicon-48.png"]
THEME = "#1b1410"


def manifest() -> str:
    icon = lambda f, size, purpose: {"src": f, "sizes": f"{size}x{size}", "type": "image/png", "purpose": purpose}
    return json.dumps({
        "name": "Sushi Counter",
        "short_name": "Sushi Counter",
        "description": "Eat the sushi, swipe away the wasabi and the fugu, before the hunger bar runs out.",
        "start_url": "./",
        "scope": "./",
        "id": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "background_color": THEME,
        "theme_color": THEME,
        "icons": [icon("icons/icon-192.png", 192, "any"), icon("icons/icon-512.png", 512, "any"),
                  icon("icons/maskable-192.png", 192, "maskable"), icon("icons/maskable-512.png", 512, "maskable")],
    }, indent=2) + "\n"


def write(path: str, text: str) -> None:
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def compress(path: str) -> None:
    # Brotli's best takes seconds on the .wasm: an unchanged file keeps what it had.
    if all(os.path.exists(path + ext) and os.path.getmtime(path + ext) >= os.path.getmtime(path)
           for ext in (".gz", ".br")):
        return
    with open(path, "rb") as f:
        data = f.read()
    # mtime 0: the same build gives the same bytes.
    with open(path + ".gz.tmp", "wb") as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))
    os.replace(path + ".gz.tmp", path + ".gz")
    subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br.tmp", path], check=True)
    os.replace(path + ".br.tmp", path + ".br")


def main() -> int:
    page, src = sys.argv[1], sys.argv[2]
    with open(os.path.join(src, "index.html"), encoding="utf-8") as f:
        html = f.read()
    with open(os.path.join(src, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    man = manifest()
    # The version is the build's content: any change of a file is a new version.
    digest = hashlib.sha256()
    for name in GAME + ICONS:
        with open(os.path.join(page, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    digest.update(html.encode() + worker.encode() + man.encode())
    version = digest.hexdigest()[:12]
    sizes = {name: os.path.getsize(os.path.join(page, name)) for name in GAME}

    write(os.path.join(page, "manifest.webmanifest"), man)
    write(os.path.join(page, "index.html"),
          html.replace("@VERSION@", version).replace("@FILES@", json.dumps(sizes)))
    # The icons too: a browser looks at the manifest's icons on every start, offline as well.
    precache = ["index.html", "manifest.webmanifest"] + GAME + ICONS
    write(os.path.join(page, "sw.js"),
          worker.replace("@VERSION@", version).replace("@PRECACHE@", json.dumps(precache)))
    for name in ["index.html", "sw.js", "manifest.webmanifest"] + GAME:
        compress(os.path.join(page, name))
    print(f"page version {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
