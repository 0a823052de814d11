#!/usr/bin/env python3
"""Writes C++ sources that carry files as byte arrays.

  embed.py assets DIST_DIR OUT.cpp   the page build: exactly the four page files
  embed.py icon RGBA_FILE OUT.cpp    the raw 32x32 RGBA window icon
  embed.py attention-icon RGBA_FILE OUT.cpp
                                     the raw 32x32 RGBA attention variant of the tray icon
"""
import pathlib
import re
import sys

MIME = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml"}


def array(name, data):
    lines = []
    for start in range(0, len(data), 24):
        lines.append("    " + ",".join(str(b) for b in data[start:start + 24]) + ",")
    return f"alignas(16) const std::uint8_t {name}[] = {{\n" + "\n".join(lines) + "\n};\n"


def page_files(dist):
    files = sorted(p.relative_to(dist).as_posix() for p in dist.rglob("*") if p.is_file())
    expected = [
        lambda f: f == "index.html",
        lambda f: f == "favicon.svg",
        lambda f: re.fullmatch(r"assets/index-[A-Za-z0-9_-]{8}\.js", f),
        lambda f: re.fullmatch(r"assets/index-[A-Za-z0-9_-]{8}\.css", f),
    ]
    if len(files) != 4 or not all(any(rule(f) for f in files) for rule in expected):
        sys.exit(f"embed.py: the page build must hold exactly index.html, favicon.svg, one script and one style sheet; found {files}")
    html = (dist / "index.html").read_text("utf-8")
    for f in files:
        if f != "index.html" and f != "favicon.svg" and f'"/{f}"' not in html:
            sys.exit(f"embed.py: index.html does not refer to /{f}")
    return files


def write_assets(dist, out):
    files = page_files(dist)
    body = ["#include \"manifest/data/generated_assets.hpp\"\n", "#include <array>\n#include <cstdint>\n", "namespace manifest {\nnamespace {\n"]
    entries = []
    for i, f in enumerate(files):
        data = (dist / f).read_bytes()
        body.append(array(f"file{i}", data))
        mime = MIME[pathlib.PurePosixPath(f).suffix]
        entries.append(f'    Asset{{"/{f}", "{mime}", std::span<const std::uint8_t>(file{i}, {len(data)})}},')
    body.append("const std::array<Asset, %d> assets{\n%s\n};\n" % (len(entries), "\n".join(entries)))
    body.append("}  // namespace\n\nAssetTable generated_assets() { return assets; }\n\n}  // namespace manifest\n")
    out.write_text("\n".join(body))


# Each icon mode: the header that declares the array, and its name.
ICONS = {
    "icon": ("window_icon.hpp", "window_icon_rgba"),
    "attention-icon": ("tray_attention_icon.hpp", "tray_attention_icon_rgba"),
}


def write_icon(rgba_file, out, header, name):
    data = rgba_file.read_bytes()
    if len(data) != 32 * 32 * 4:
        sys.exit(f"embed.py: {rgba_file} must hold 4096 bytes, not {len(data)}")
    items = ",".join(str(b) for b in data)
    out.write_text(
        f"#include \"manifest/data/{header}\"\n\nnamespace manifest {{\n"
        f"const std::array<std::uint8_t, 32 * 32 * 4> {name}{{{items}}};\n}}\n")


if __name__ == "__main__":
    mode, source, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    if mode == "assets":
        write_assets(source, out)
    else:
        write_icon(source, out, *ICONS[mode])
