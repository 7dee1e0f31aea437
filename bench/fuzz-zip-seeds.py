#!/usr/bin/env python3
"""fuzz-zip-seeds.py DIR: writes the seed archives of the central-directory
reader's fuzz target into DIR: plain archives, an archive comment holding an
end signature, names flagged as UTF-8 from a DOS host, and zip64 archives
(zip64 end record and locator, zip64 extra fields, with and without the end
record's fields escaped to all ones)."""
import io
import os
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def build(members, comment=b"", zip64=False, system=None):
    # zipfile writes zip64 records and extra fields only past its limits;
    # lowering them to 0 makes it write them for small archives.
    saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    if zip64:
        zipfile.ZIP64_LIMIT = zipfile.ZIP_FILECOUNT_LIMIT = 0
    try:
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
            for name, data in members:
                info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
                if system is not None:
                    info.create_system = system
                z.writestr(info, data)
            z.comment = comment
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved
    return bytearray(buf.getvalue())


def escape_end_record(data, comment=b""):
    # Entry counts, directory size and offset all ones, as writers leave them
    # when only the zip64 record can hold the values.
    end = len(data) - len(comment) - 22
    data[end + 8:end + 20] = b"\xff" * 12
    return data


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


two = [("dir/rom.bin", b"x" * 40), ("caf\u00e9.bin", b"y")]
write("one", build([("a.bin", b"a")]))
write("two", build(two))
write("comment", build([("a", b"")], b"comment PK\x05\x06 inside"))
write("empty", build([]))
write("utf8-dos-host", build([("Spiel \u00e4.bin", b"x")], system=0))
write("zip64", build(two, zip64=True))
write("zip64-escaped", escape_end_record(build(two, zip64=True)))
write("zip64-comment", escape_end_record(build(two, b"note", zip64=True), b"note"))
write("zip64-one", escape_end_record(build([("a.bin", b"a")], zip64=True)))
