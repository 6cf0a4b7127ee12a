#!/usr/bin/env python3
"""Packs the built site into a zip that one commit makes byte for byte alike
wherever and whenever it is built:

    archive.py SITE TOP EPOCH OUTPUT

Every file of SITE goes in under the folder TOP, in sorted order, as a
regular file with mode 644 (whatever the umask), dated EPOCH (UTC), with no
extra fields: cpack and CMake's archives pack in the order the file system
lists files and record each file's access and change times, which differ
from one build to the next.
"""
import os
import sys
import time
import zipfile


def main(site, top, epoch, output):
    when = time.gmtime(int(epoch))[:6]
    names = sorted(
        os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
        for folder, _, files in os.walk(site)
        for name in files
    )
    if not names:
        sys.exit(f"archive.py: no files in {site}")
    with zipfile.ZipFile(output + ".part", "w") as archive:
        for name in names:
            entry = zipfile.ZipInfo(f"{top}/{name}", date_time=when)
            entry.create_system = 3  # Unix, so that the mode below counts
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(site, name), "rb") as source:
                archive.writestr(entry, source.read(), compresslevel=9)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
