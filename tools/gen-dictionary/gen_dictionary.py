#!/usr/bin/env python3
"""Writes resources/dictionary.txt, the data dictionary built into the viewer.

Run by hand when the table has to change; the build only embeds the result.

    python3 tools/gen-dictionary/gen_dictionary.py SOURCE.tsv [OUTPUT]

SOURCE.tsv is the data dictionary table of the year 2000, one row per line:
tag "(gggg,eeee)", VR, name (keyword style), VM, edition, tab separated, "#"
starting a comment line. OUTPUT defaults to resources/dictionary.txt beside
this script's repository.

Which rows make up the table (1550 of them):

1. Only rows that name exactly one tag. Rows over a range (the repeating
   curve, overlay and variable pixel groups 50xx, 60xx, 7Fxx, the source
   image ids (0020,3100-31FF)) and the pattern rows for private, illegal and
   generic group lengths and creators cannot be keyed by one tag; the viewer
   treats every private element as unknown.
2. Groups 0000, 0002, 0004, the data groups up to 7FE0 and the item tags of
   FFFE. So nothing of the digital signature supplement (edition "supp41":
   groups 0400, 4FFE, FFFA) and no (FFFC,FFFC) padding.
3. Not the RT treatment record (3008), waveform sequence (003A) and
   authorization (0100) groups: no image this viewer shows carries them.
4. "ox" only for PixelData: the waveform channel values and data of group
   5400, whose VR depends on the data, are left out.
5. Group 7FE0 holds its group length and PixelData only (no ACR-NEMA
   compression coefficient rows).
6. Group-length rows only for DICOM groups: 35 groups, not the ACR-NEMA
   groups 1000, 1010 and 4000 (their other rows stay).
7. The retired print sequences (2020,0130), (2020,0140) and (2040,0500) are
   left out; the remaining three names with the "RETIRED_" prefix stay.
8. Then the viewer's own rows, which differ from the standard on purpose
   and must stay as they are (readers and tests rely on them):
   - (0000,0000) CommandGroupLength has VR PN and VM 1-n;
   - (0008,0005) is spelt "SpecificCharcterSet", VM 1, and its line carries
     no column padding at all;
   - (0000,E0DD), (0001,E0DD) and (0009,E0DD) are further
     "SequenceDelimitationItem" rows with VR na;
   - (6000,0004) "ZonalMap" has VM 1-0;
   - (0028,3006) LUTData keeps the older "xs" (US or SS);
   - the names ShutterOverlayGroup, Reference, TextComments and
     ResultsComments occur a second time, on tags the standard leaves free;
   - two errata of the source table are corrected to the standard's VR:
     (0040,0253) PerformedProcedureStepID SH and (0018,1450)
     ColumnAngulation DS.

Output format: one line per tag, ascending, every line ending in CR LF; group
and element as four lowercase hex digits, VR, VM padded to 5, name padded to
50 (longer names run on).
"""

import os
import re
import sys

EXPECTED_COUNT = 1550
EXPECTED_GROUP_LENGTHS = 35

SINGLE_TAG = re.compile(r"^\(([0-9A-Fa-f]{4}),([0-9A-Fa-f]{4})\)$")

LEFT_OUT_EDITIONS = {"supp41", "PRIVATE", "ILLEGAL", "GENERIC"}
LEFT_OUT_GROUPS = {0x003A, 0x0100, 0x3008}
ACR_NEMA_ONLY_GROUPS = {0x1000, 0x1010, 0x4000}
LEFT_OUT_TAGS = {0x20200130, 0x20200140, 0x20400500}
PIXEL_DATA = 0x7FE00010

# (tag, VR, VM, name): rows added to or replacing those of the source.
OWN_ROWS = [
    (0x00000000, "PN", "1-n", "CommandGroupLength"),
    (0x00080005, "CS", "1", "SpecificCharcterSet"),
    (0x0000E0DD, "na", "1", "SequenceDelimitationItem"),
    (0x0001E0DD, "na", "1", "SequenceDelimitationItem"),
    (0x0009E0DD, "na", "1", "SequenceDelimitationItem"),
    (0x60000004, "US", "1-0", "ZonalMap"),
    (0x00283006, "xs", "1-n", "LUTData"),
    (0x00181624, "US", "1", "ShutterOverlayGroup"),
    (0x00201021, "CS", "1-n", "Reference"),
    (0x60004000, "LT", "1-n", "TextComments"),
    (0x40084001, "ST", "1", "ResultsComments"),
    # Errata of the source table: scanners write these with the standard's VR,
    # and an explicit VR that differs from the table fails the whole file.
    (0x00400253, "SH", "1", "PerformedProcedureStepID"),
    (0x00181450, "DS", "1", "ColumnAngulation"),
]
UNPADDED_TAGS = {0x00080005}


def read_source(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("\t")]
            if len(fields) != 5:
                sys.exit(f"{path}:{number}: expected 5 columns, got {len(fields)}")
            rows.append(fields)
    return rows


def keep(tag, vr, edition):
    group, element = tag >> 16, tag & 0xFFFF
    if edition in LEFT_OUT_EDITIONS:
        return False
    if group > 0x7FE0 and group != 0xFFFE:
        return False
    if group in LEFT_OUT_GROUPS or tag in LEFT_OUT_TAGS:
        return False
    if vr == "ox" and tag != PIXEL_DATA:
        return False
    if group == 0x7FE0 and element not in (0x0000, 0x0010):
        return False
    if element == 0x0000 and group in ACR_NEMA_ONLY_GROUPS:
        return False
    return True


def select(rows):
    table = {}
    for tag_text, vr, name, vm, edition in rows:
        match = SINGLE_TAG.match(tag_text)
        if not match:
            continue
        tag = (int(match.group(1), 16) << 16) | int(match.group(2), 16)
        if tag in table:
            sys.exit(f"tag {tag_text} occurs twice in the source")
        if keep(tag, vr, edition):
            table[tag] = (vr, vm, name)
    for tag, vr, vm, name in OWN_ROWS:
        table[tag] = (vr, vm, name)
    return table


def format_line(tag, vr, vm, name):
    key = f"{tag >> 16:04x},{tag & 0xFFFF:04x}"
    if tag in UNPADDED_TAGS:
        return f"{key} {vr} {vm} {name}"
    return f"{key} {vr} {vm:<5} {name:<50}"


def check(table):
    problems = []
    if len(table) != EXPECTED_COUNT:
        problems.append(f"{len(table)} rows instead of {EXPECTED_COUNT}")
    lengths = [t for t in table if t & 0xFFFF == 0]
    if len(lengths) != EXPECTED_GROUP_LENGTHS:
        problems.append(f"{len(lengths)} group lengths instead of {EXPECTED_GROUP_LENGTHS}")
    for tag in lengths:
        vr, _, name = table[tag]
        if not name.endswith("GroupLength") or (vr != "UL") != (tag == 0):
            problems.append(f"odd group length row {tag:08x} {vr} {name}")
    counts = {}
    for vr, vm, name in table.values():
        counts[vr] = counts.get(vr, 0) + 1
        if not re.fullmatch(r"[A-Za-z]{2}", vr) or len(vm) > 5 or not re.fullmatch(r"\S+", name):
            problems.append(f"bad row {vr} {vm} {name}")
    for vr, expected in (("xs", 19), ("ox", 1), ("up", 5), ("na", 6)):
        if counts.get(vr, 0) != expected:
            problems.append(f"{counts.get(vr, 0)} rows with VR {vr} instead of {expected}")
    retired = [n for _, _, n in table.values() if n.startswith("RETIRED_")]
    if len(retired) != 3:
        problems.append(f"{len(retired)} RETIRED_ names instead of 3")
    if problems:
        sys.exit("table does not hold:\n  " + "\n  ".join(problems))


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    output = argv[2] if len(argv) == 3 else os.path.normpath(os.path.join(here, "..", "..", "resources", "dictionary.txt"))
    table = select(read_source(argv[1]))
    check(table)
    lines = [format_line(tag, *table[tag]) for tag in sorted(table)]
    with open(output, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))
    print(f"wrote {len(lines)} entries to {output}")


if __name__ == "__main__":
    main(sys.argv)
