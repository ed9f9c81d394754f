#!/usr/bin/python3
"""Reads the Windows resources of a program file (.exe), a compiled resource file (.res, .o) or a
resource script (.rc) through the mingw resource compiler and checks the three the program
carries: the icon group, the version block and the manifest. Prints what it found, one line
each; exits 1 when one is missing or wrong.

Usage: resources_check.py [--windres PROGRAM] FILE
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [32, 16, 24, 48, 64, 256]
VERSION = "0.4.0"
STRINGS = {"ProductName": "MirevalAgent助手", "FileDescription": "MirevalAgent助手", "CompanyName": "quillfen",
           "FileVersion": VERSION, "ProductVersion": VERSION}
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_res(windres, path):
    """The resources of `path` as a .res file's bytes, converted by windres, or windres's reason."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.res")
        source_format = ["-J", "rc"] if path.endswith(".rc") else []
        done = subprocess.run([windres, *source_format, "-i", path, "-O", "res", "-o", out],
                              stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            return None, done.stderr.strip()  # a program file without any ("no resource section")
        with open(out, "rb") as f:
            return f.read(), None


def res_id(data, at):
    """A type or name of a .res header: a number (0xFFFF, then the number) or a UTF-16 text."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def resources(data):
    """{(type, name): bytes} of a .res file."""
    found = {}
    at = 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, after = res_id(data, at + 8)
        name, _ = res_id(data, after)
        if size:
            found[(kind, name)] = data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3
    return found


def check_icons(found, problems):
    groups = [data for (kind, _), data in found.items() if kind == RT_GROUP_ICON]
    if len(groups) != 1:
        problems.append(f"expected one icon group, found {len(groups)}")
        return "icon group: missing"
    group = groups[0]
    count = struct.unpack_from("<HHH", group, 0)[2]
    sizes = []
    for i in range(count):
        width, height, _, _, planes, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        size = width or 256
        sizes.append(size)
        if height != width or planes != 1 or bits != 32:
            problems.append(f"icon {i + 1}: {width}x{height}, {planes} planes, {bits} bits")
        image = found.get((RT_ICON, icon_id), b"")
        if not image.startswith(PNG_SIGNATURE):
            problems.append(f"icon {i + 1} ({size} pixels) is not stored as PNG")
            continue
        png_width, png_height, depth, colour = struct.unpack_from(">IIBB", image, 16)
        if (png_width, png_height) != (size, size) or (depth, colour) != (8, 6):
            problems.append(f"icon {i + 1}: a {png_width}x{png_height} PNG of depth {depth}, colour type {colour}")
    if sizes != ICON_SIZES:
        problems.append(f"icon sizes {sizes}, expected {ICON_SIZES}")
    return "icon group: " + ", ".join(str(size) for size in sizes) + " pixels, PNG with 32 bits per pixel"


def version_nodes(data, at, end, path, out):
    """Walks the version block's nodes (length, value length, type, key, value, children)."""
    while at + 6 <= end:
        length, value_length, text_value = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        key_end = at + 6
        while struct.unpack_from("<H", data, key_end)[0] != 0:
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if text_value else value_length
        value = data[value_at:value_at + value_size]
        out.append((path + [key], value, text_value))
        children = (value_at + value_size + 3) & ~3
        version_nodes(data, children, at + length, path + [key], out)
        at = (at + length + 3) & ~3


def check_version(found, problems):
    block = found.get((RT_VERSION, 1))
    if block is None:
        problems.append("no version block")
        return "version block: missing"
    nodes = []
    version_nodes(block, 0, len(block), [], nodes)
    fixed = nodes[0][1]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    four = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    file_version, product_version = four(file_ms, file_ls), four(product_ms, product_ls)
    if signature != 0xFEEF04BD or file_version != VERSION + ".0" or product_version != VERSION + ".0":
        problems.append(f"fixed part: file {file_version}, product {product_version}")
    strings = {path[-1]: value.decode("utf-16-le").rstrip("\0")
               for path, value, text_value in nodes if text_value and len(path) == 4 and path[1] == "StringFileInfo"}
    for key, expected in STRINGS.items():
        if strings.get(key) != expected:
            problems.append(f"{key} is {strings.get(key)!r}, expected {expected!r}")
    return (f"version block: {file_version} (product {product_version}), "
            + ", ".join(f"{key} \"{strings.get(key)}\"" for key in STRINGS))


def check_manifest(found, problems):
    text = found.get((RT_MANIFEST, 1))
    if text is None:
        problems.append("no manifest (type 24, name 1)")
        return "manifest: missing"
    root = ElementTree.fromstring(text)
    level = root.find(".//{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel")
    identity = root.find(".//{urn:schemas-microsoft-com:asm.v1}dependentAssembly/"
                         "{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
    long_paths = root.find(".//{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware")
    long_path_aware = None if long_paths is None else (long_paths.text or "").strip()
    rights = None if level is None else (level.get("level"), level.get("uiAccess"))
    controls = None if identity is None else (identity.get("name"), identity.get("version"))
    if rights != ("asInvoker", "false"):
        problems.append(f"execution level {rights}, expected asInvoker without UI access")
    if controls != ("Microsoft.Windows.Common-Controls", "6.0.0.0"):
        problems.append(f"dependency {controls}, expected the common controls 6.0.0.0")
    if long_path_aware != "true":
        problems.append(f"longPathAware is {long_path_aware!r}, expected 'true'")
    return (f"manifest: level {rights and rights[0]}, uiAccess {rights and rights[1]}, {controls and ' '.join(controls)}"
            f", longPathAware {long_path_aware}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windres", default="x86_64-w64-mingw32-windres")
    parser.add_argument("file")
    args = parser.parse_args()
    name = os.path.basename(args.file)
    data, failure = read_res(args.windres, args.file)
    if data is None:
        print(f"resources of {name}: WRONG: none could be read: {failure}", file=sys.stderr)
        return 1
    found = resources(data)
    problems = []
    for line in (check_icons(found, problems), check_version(found, problems), check_manifest(found, problems)):
        print(f"resources of {name}: {line}")
    for problem in problems:
        print(f"resources of {name}: WRONG: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
