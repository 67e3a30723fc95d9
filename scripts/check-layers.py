#!/usr/bin/env python3
"""Checks the include rules of the tree and prints each violation as file:line: rule.

- A library includes only its own headers and those of the libraries below it.
- platform/os/internal/ is included only by the platform's own libraries (platform/: the OS layer and
  the layers that extend its kernel objects), their tests and the fuzz targets of platform readers.
- Inside the installer's logic, the folders of the steps that work for the controller (below its
  floor) reach the run through the narrow services of source/kx/instlogic/services/, never through
  InstallerController.h.
- Host headers (POSIX, Linux and the C libraries the platform wraps) are included only under
  platform/, in the few folders that wrap one such library, and outside the product (tests/,
  bench/, fuzz/, tools/).

Usage: scripts/check-layers.py [repository root]. Exit status 1 when a rule is broken.
"""

import os
import re
import sys

# Each library folder and the folders it may include besides its own, bottom to top. A folder that
# does not exist yet keeps its rule for when it comes.
PLATFORM = ["platform/base", "platform/os", "platform/net", "platform/ui"]
FOUNDATION = PLATFORM + ["zellibs/zelutils"]
LAYERS = {
    "platform/base": [],
    "platform/os": ["platform/base"],
    "platform/net": ["platform/base", "platform/os"],
    "platform/ui": ["platform/base", "platform/os"],
    # The helper program that stands in for the device's own tools: platform code of its own.
    "platform/tools": ["platform/base", "platform/os"],
    "zellibs/zelutils": PLATFORM,
    "source_vk/vkutils": FOUNDATION,
    "source/kx/core": FOUNDATION + ["source_vk/vkutils"],
    "source/kx/instlogic": FOUNDATION + ["source_vk/vkutils", "source/kx/core"],
    "source/kx/installer": FOUNDATION
    + ["source_vk/vkutils", "source/kx/core", "source/kx/instlogic", "source_vk/vkUiUtils", "source_vk/JPEG_LIB"],
    # The toolkit shows pictures through the JPEG library; both stand beside the installer only.
    "source_vk/vkUiUtils": FOUNDATION + ["source_vk/vkutils", "source_vk/JPEG_LIB"],
    "source_vk/JPEG_LIB": FOUNDATION + ["source_vk/vkutils"],
}
# The product: every source there belongs to a library above. Outside it (tests/, bench/, fuzz/,
# tools/) any host header may be included and no layer rule applies.
PRODUCT_ROOTS = ["platform", "zellibs", "source", "source_vk"]

# The installer's logic below the controller's floor: these folders see the run only through the
# services that the controller implements.
CONTROLLER_HEADER = "source/kx/instlogic/controller/InstallerController.h"
BELOW_CONTROLLER = [
    "source/kx/instlogic/services",
    "source/kx/instlogic/backup",
    "source/kx/instlogic/download",
    "source/kx/instlogic/maintenance",
    "source/kx/instlogic/registration",
    "source/kx/instlogic/lua",
    "source/kx/instlogic/actions",
    "source/kx/instlogic/engine",
    "source/kx/instlogic/update",
]

INTERNAL = "platform/os/internal"
INTERNAL_USERS = ["platform", "tests/platform_os", "tests/platform_ui"]

# Host headers: exact names, and folders (a prefix ending in "/").
POSIX_HEADERS = """
    unistd.h fcntl.h dlfcn.h pthread.h signal.h csignal dirent.h poll.h spawn.h termios.h sched.h
    semaphore.h syslog.h pwd.h grp.h glob.h fnmatch.h libgen.h iconv.h langinfo.h wordexp.h ftw.h
    utime.h utmp.h netdb.h ifaddrs.h mntent.h execinfo.h ucontext.h elf.h link.h err.h getopt.h
    malloc.h alloca.h features.h endian.h byteswap.h paths.h sys/ linux/ asm/ bits/ netinet/ arpa/
    net/ gnu/ scsi/
""".split()
LIBRARY_HEADERS = {
    "cairo": "cairo.h cairo/",
    "freetype": "ft2build.h freetype/ freetype2/",
    "fontconfig": "fontconfig/",
    "curl": "curl/",
    "x11": "X11/ xcb/",
    "lua": "lua.h lualib.h lauxlib.h luaconf.h lua.hpp lua5.3/",
    "lzma": "lzma.h lzma/",
    "zlib": "zlib.h zconf.h",
    "mspack": "mspack.h",
    "jpeglib": "jpeglib.h jerror.h jconfig.h jmorecfg.h",
}
# Library folders that wrap one host library and may include its headers.
WRAPPERS = {
    "source/kx/instlogic/archive": ["lzma", "zlib"],
    "source/kx/instlogic/sevenzip": ["lzma"],
    "source/kx/instlogic/lua": ["lua"],
    "source_vk/JPEG_LIB": ["jpeglib"],
}

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
SKIPPED_FOLDERS = {".git", "build", "device"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def matches(header, names):
    return any(header.startswith(n) if n.endswith("/") else header == n for n in names)


def host_library(header):
    """The host library a header belongs to ("posix" or a LIBRARY_HEADERS key), or None."""
    if matches(header, POSIX_HEADERS):
        return "posix"
    for library, names in LIBRARY_HEADERS.items():
        if matches(header, names.split()):
            return library
    return None


def library_of(path):
    for folder in sorted(LAYERS, key=len, reverse=True):
        if under(path, folder):
            return folder
    return None


def resolve(root, source, quote, header):
    """The repository path of a project header, or None for a header from outside the tree."""
    folders = [os.path.dirname(source)] if quote == '"' else []
    folders += ["", "tests"]
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, header))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def read_includes(root, source):
    """(line, quote, header, repository path or None) of each include of a file."""
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                quote, header = m.group(1), m.group(2).strip()
                yield number, header, resolve(root, source, quote, header)


def check_file(root, source):
    includes = list(read_includes(root, source))
    library = library_of(source)
    product = any(under(source, r) for r in PRODUCT_ROOTS)
    problems = []
    if product and library is None:
        problems.append((1, f"{os.path.dirname(source)}/ belongs to no declared library layer"))
    # A fuzz target may reach the platform's internals only when it fuzzes a platform reader.
    platform_fuzz = under(source, "fuzz") and all(
        path is None or under(path, "platform") or under(path, "fuzz") for _, _, path in includes
    )
    for number, header, path in includes:
        if path is not None:
            if path == CONTROLLER_HEADER and any(under(source, f) for f in BELOW_CONTROLLER):
                problems.append(
                    (number, f'"{path}": {os.path.dirname(source)}/ reaches the run through source/kx/instlogic/services/')
                )
            elif under(path, INTERNAL) and not (any(under(source, u) for u in INTERNAL_USERS) or platform_fuzz):
                problems.append(
                    (
                        number,
                        f'"{path}": {INTERNAL}/ is included only by platform/, tests/platform_os/, tests/platform_ui/ '
                        "and fuzz targets of platform readers",
                    )
                )
            elif library is not None:
                target = library_of(path)
                allowed = [library] + LAYERS[library]
                if target is not None and target not in allowed:
                    problems.append((number, f'"{path}": {library} may include only {", ".join(allowed)}'))
            continue
        host = host_library(header)
        if host is None or not product or under(source, "platform"):
            continue
        wrapper = [w for w, libs in WRAPPERS.items() if host in libs and under(source, w)]
        if not wrapper:
            where = ", ".join(["platform/"] + [w + "/" for w, libs in WRAPPERS.items() if host in libs])
            problems.append((number, f"<{header}> is a host header ({host}): included only under {where}"))
    return problems


def sources(root):
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        subfolders[:] = sorted(s for s in subfolders if not (rel == "." and s in SKIPPED_FOLDERS) and s != ".git")
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    count = 0
    for source in sources(root):
        for number, rule in check_file(root, source):
            print(f"{source}:{number}: {rule}")
            count += 1
    if count:
        print(f"check-layers: {count} include rule violation(s)")
        return 1
    print("check-layers: include rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
