#!/usr/bin/env python3
"""Creates the demonstration rom directories TARGET_DIR/roms and TARGET_DIR/roms2.

Usage: make-roms.py TARGET_DIR

The sets come from emulator/listinfo.txt next to this script: one zip per
set, named after the parent game, holding the roms of the parent and of its
clones (a file name the parent and a clone share is stored once). The PLAN
table below decides, set by set, where its zip goes and which roms are left
out, so that the collection shows every state the program tells apart:
complete, partly available, missing, a complete set in a wrongly named zip,
and files that belong to no set. The BIOS files go into roms/neogeo.zip.

The content of the rom file named N is ("ZELKOVANE DEMO ROM " + N + "\\n") * 4
in ASCII, the rule the game list's CRCs were computed with. Every zip entry
carries the same fixed date and attributes, so runs give identical bytes.
Both directories are removed and created afresh on each run.
"""

import re
import shutil
import sys
import zipfile
import zlib
from pathlib import Path

SCRIPT_DIR = Path(__file__).resolve().parent
LISTINFO = SCRIPT_DIR / "emulator" / "listinfo.txt"

BIOS_SET = "neogeo"
BIOS_ROMS = ["neo-geo.rom", "ng-sfix.rom", "ng-sm1.rom"]
FIXED_DATE = (1999, 4, 1, 0, 0, 0)

# Set name -> (directory or None for no zip, zip file name, roms left out,
# state shown in the summary).
PLAN = {
    "zkrally": ("roms", "zkrally.zip", set(), "complete"),
    "zkcanopy": ("roms", "zkcanopy.zip", set(), "complete"),
    "zkthorn": ("roms", "zkthorn.zip", set(), "complete"),
    "zkfight": ("roms", "zkfight.zip", set(), "complete (its BIOS in neogeo.zip)"),
    "zktower": ("roms2", "zktower.zip", set(), "complete"),
    # Holds the no-dump rom too, under its listed file name.
    "zkbranch": ("roms2", "zkbranch.zip", set(), "complete (no-dump rom present)"),
    # A clone's own rom is missing.
    "zkmole": ("roms", "zkmole.zip", {"zkmoleb.2b"}, "partly available"),
    # A rom of the parent (also used by the clone) is missing.
    "zkroot": ("roms", "zkroot.zip", {"zkroot.3c"}, "partly available"),
    # Only one rom of three is there.
    "zkacorn": ("roms", "zkacorn.zip", {"zkacorn.6b", "zkacorn.6c"}, "partly available"),
    # The clone's own rom is missing; the BIOS is there.
    "zkquest": ("roms", "zkquest.zip", {"zkquesth.p1"}, "partly available"),
    # Every rom is there, but the zip's name is not the set's.
    "zkbird": ("roms", "zkbird_v2.zip", set(), "complete but badly named"),
    "zkseed": (None, None, set(), "missing"),
    "zkgale": (None, None, set(), "missing"),
    "zkpond": (None, None, set(), "missing"),
    "zkblade": (None, None, set(), "missing"),
}

UNKNOWN_ZIP = "notagame.zip"
UNKNOWN_MEMBER = "zkmystery.bin"
UNKNOWN_CONTENT = b"THIS FILE BELONGS TO NO GAME OF THE DEMONSTRATION LIST\n" * 3
README_TEXT = (
    "This directory was made by examples/demo/make-roms.py.\n"
    "This text file belongs to no set; the program reports it as unknown.\n"
)

ROM_LINE = re.compile(
    r"^rom \( name (\S+) size (\d+) crc ([0-9a-f]{8})( flags nodump)? \)$")


def rom_content(name: str) -> bytes:
    """The bytes of the demonstration rom file named name."""
    return (("ZELKOVANE DEMO ROM " + name + "\n") * 4).encode("ascii")


def read_sets(path: Path):
    """The sets of the game list: parent name -> roms in listed order, each
    file name once; also every listed CRC. BIOS files are kept apart."""
    sets = {}
    parent_of = {}
    listed_crcs = set()
    game = None
    for number, raw in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        line = raw.strip()
        if raw == "game (":
            game = {"name": None, "cloneof": None, "roms": []}
        elif line == ")" and game is not None:
            name = game["name"]
            parent = game["cloneof"] or name
            parent = parent_of.get(parent, parent)
            if parent not in sets and parent != name:
                sys.exit(f"make-roms: {LISTINFO}: {name} comes before its parent {parent}")
            parent_of[name] = parent
            roms = sets.setdefault(parent, [])
            for rom in game["roms"]:
                if rom not in roms and rom not in BIOS_ROMS:
                    roms.append(rom)
            game = None
        elif game is not None:
            word, _, rest = line.partition(" ")
            if word == "name":
                game["name"] = rest
            elif word == "cloneof":
                game["cloneof"] = rest
            elif word == "rom":
                match = ROM_LINE.match(line)
                if not match:
                    sys.exit(f"make-roms: {path}:{number}: unreadable rom line")
                rom, size, crc, nodump = match.groups()
                content = rom_content(rom)
                # The list and the content rule must agree, or the demo
                # would show wrong states.
                if int(size) != len(content) or (
                        not nodump and int(crc, 16) != zlib.crc32(content)):
                    sys.exit(f"make-roms: {path}:{number}: {rom} does not follow the content rule")
                listed_crcs.add(int(crc, 16))
                game["roms"].append(rom)
    return sets, listed_crcs


def write_zip(path: Path, members) -> None:
    """Writes a zip of (member name, bytes) pairs with fixed metadata."""
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data)


def main() -> None:
    if len(sys.argv) != 2:
        sys.exit("usage: make-roms.py TARGET_DIR")
    if not LISTINFO.is_file():
        sys.exit(f"make-roms: the game list {LISTINFO} is missing "
                 "(run make-listinfo.py to write it)")
    sets, listed_crcs = read_sets(LISTINFO)
    unplanned = sorted(set(sets) ^ set(PLAN))
    if unplanned:
        sys.exit("make-roms: the plan and the game list differ on: " + ", ".join(unplanned))
    if zlib.crc32(UNKNOWN_CONTENT) in listed_crcs:
        sys.exit("make-roms: the unknown file's CRC matches a listed rom")

    target = Path(sys.argv[1])
    for sub in ("roms", "roms2"):
        shutil.rmtree(target / sub, ignore_errors=True)
        (target / sub).mkdir(parents=True)

    for set_name, (directory, zip_name, left_out, state) in PLAN.items():
        roms = sets[set_name]
        if directory is None:
            print(f"{'(no zip)':<24} {set_name:<10} {0:>2} of {len(roms)} roms  {state}")
            continue
        unknown = left_out - set(roms)
        if unknown:
            sys.exit(f"make-roms: {set_name} has no rom " + ", ".join(sorted(unknown)))
        members = [(rom, rom_content(rom)) for rom in roms if rom not in left_out]
        write_zip(target / directory / zip_name, members)
        print(f"{directory + '/' + zip_name:<24} {set_name:<10} "
              f"{len(members):>2} of {len(roms)} roms  {state}")

    write_zip(target / "roms" / f"{BIOS_SET}.zip",
              [(rom, rom_content(rom)) for rom in BIOS_ROMS])
    print(f"{'roms/' + BIOS_SET + '.zip':<24} {BIOS_SET:<10} "
          f"{len(BIOS_ROMS):>2} of {len(BIOS_ROMS)} roms  complete (the BIOS)")
    write_zip(target / "roms" / UNKNOWN_ZIP, [(UNKNOWN_MEMBER, UNKNOWN_CONTENT)])
    print(f"{'roms/' + UNKNOWN_ZIP:<24} {'-':<10} {'':>13}  unknown file")
    (target / "roms" / "readme.txt").write_text(README_TEXT, encoding="ascii", newline="\n")
    print(f"{'roms/readme.txt':<24} {'-':<10} {'':>13}  unknown file (not a zip)")


if __name__ == "__main__":
    main()
