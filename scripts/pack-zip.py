"""Packs a folder into a zip whose bytes depend on the files' names and
contents only, so that one commit always gives the same zip (the web page's
and the Windows one):
  pack-zip.py [--date YYYY-MM-DD] FOLDER ZIP
The zip holds FOLDER's name as its one top folder. Entries come in byte order
of their paths, directories before what they hold; every entry is dated
--date (midnight UTC) if given, else from SOURCE_DATE_EPOCH (seconds since 1970, UTC), which defaults to the commit
time of HEAD of the source tree this script belongs to and, outside a git
checkout (an unpacked source archive), to the time of the tree's
CMakeLists.txt, which an archive keeps. Files are stored as mode 0644 and
directories 0755, whatever the umask of the build was, with no extra fields
(no owner, no other times).
Run with Debian's python3 (zipfile and zlib of the standard library).
"""

import calendar
import os
import stat
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# A zip's DOS dates start in 1980.
EARLIEST = 315532800


def source_date_epoch():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value is not None:
        if not value.isdigit():
            sys.exit("pack-zip: SOURCE_DATE_EPOCH is %r, not a number of seconds" % value)
        return int(value)
    try:
        out = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct", "HEAD"],
                             capture_output=True, text=True, check=True).stdout.strip()
        if out.isdigit():
            return int(out)
    except (OSError, subprocess.CalledProcessError):
        pass
    return int(os.stat(os.path.join(ROOT, "CMakeLists.txt")).st_mtime)


def entries(folder):
    """(path in the zip, path on disk, is a directory), in byte order of the
    zip's paths; a directory's path ends in '/', so it sorts before its
    contents."""
    top = os.path.basename(os.path.normpath(folder))
    found = [(top + "/", folder, True)]
    for parent, dirs, files in os.walk(folder):
        rel = os.path.relpath(parent, folder)
        prefix = top + "/" + ("" if rel == "." else rel.replace(os.sep, "/") + "/")
        for name in dirs:
            found.append((prefix + name + "/", os.path.join(parent, name), True))
        for name in files:
            found.append((prefix + name, os.path.join(parent, name), False))
    return sorted(found, key=lambda e: e[0].encode("utf-8"))


def pack(folder, zip_path, epoch):
    when = time.gmtime(max(epoch, EARLIEST))[:6]
    part = zip_path + ".part"
    with zipfile.ZipFile(part, "w") as z:
        for name, path, is_dir in entries(folder):
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = 3  # Unix, so that the modes below count
            if is_dir:
                info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
                z.writestr(info, b"")
                continue
            info.external_attr = (stat.S_IFREG | 0o644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(part, zip_path)


def main(argv):
    args = argv[1:]
    epoch = None
    if len(args) == 4 and args[0] == "--date":
        try:
            epoch = calendar.timegm(time.strptime(args[1], "%Y-%m-%d"))
        except ValueError:
            sys.exit("pack-zip: --date %r is not YYYY-MM-DD" % args[1])
        args = args[2:]
    if len(args) != 2 or not os.path.isdir(args[0]):
        sys.exit(__doc__)
    pack(args[0], args[1], source_date_epoch() if epoch is None else epoch)


if __name__ == "__main__":
    main(sys.argv)
