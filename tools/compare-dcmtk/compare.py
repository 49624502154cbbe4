#!/usr/bin/env python3
"""Cross-check of pixra-dump against DCMTK's dcmdump.

How to run (a developer check; CI does not run it):

    cmake --build <build> --target pixra-dump
    python3 tools/compare-dcmtk/compare.py --pixra-dump <build>/tools/pixra-dump/pixra-dump FILE_OR_DIR...

Needs dcmdump (DCMTK) on PATH and nothing beyond the Python standard library. Any folder
of DICOM files will do; files written by DCMTK and GDCM tools in the three uncompressed
transfer syntaxes, compressed ones and damaged copies make a useful corpus.
Options: --timeout S (per pixra-dump run, default 10), --show all|problems|none,
--json FILE (one record per file), --dictionary FILE (default resources/dictionary.txt).

What it does. dcmdump parses each file; its dump is turned into the stream of element
headers, items and delimiters that the file holds. That stream is then read by a model of
our reader (the same header rules, dictionary, syntax checks, sequence loop and
transfer-syntax decision), which gives the elements, values, refusals and failure message
that pixra-dump must show. The model's result is compared with pixra-dump's output element
by element (tag path with item numbers; strings after trimming, numbers numerically,
binary values by presence only since pixra-dump does not print their bytes).

Every file ends in one class:
  identical      both read the file whole, every element and value agrees
  refused        agrees, with refusals our reader's rules demand (VR differing from the
                 dictionary or unknown, a text value failing its syntax check, a transfer
                 syntax other than the three uncompressed ones)
  divergent      agrees with the model, but the model departs from DCMTK for a documented
                 rule of our reader outside that list (undefined-length UN read through and dropped,
                 meta group without its length, transfer syntax UID failing its syntax,
                 nesting limit, old dictionary or pseudo-VR in implicit VR, a repeated tag)
  both-reject    DCMTK cannot read the file either; pixra-dump failed with one of our
                 messages, without crash or hang
  accepts-more   DCMTK rejects the file but pixra-dump read it whole (look at it)
  dcmtk-lenient  pixra-dump disagrees with the model, but DCMTK worked around a fault of
                 the file (it warned, its lengths do not add up, or a reserved field after a
                 long-form VR is not zero), so its parse is no oracle there (look at it)
  unmodelled     the model cannot predict our reader here (look at it)
  DIFF           pixra-dump disagrees with the model
  CRASH, TIMEOUT pixra-dump died on a signal, reported a sanitizer error, or hung
Exit status 1 when any file is DIFF, CRASH or TIMEOUT.
"""

import argparse
import json
import math
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DICTIONARY = os.path.join(HERE, "..", "..", "resources", "dictionary.txt")

ITEM, ITEM_END, SEQ_END, PIXEL_DATA = 0xFFFEE000, 0xFFFEE00D, 0xFFFEE0DD, 0x7FE00010
UNDEFINED = None

TEXT_VRS = {"AE", "AS", "CS", "DA", "DS", "DT", "IS", "LO", "PN", "SH", "ST", "TM", "UI"}
LONG_HEADER_VRS = {"OB", "OW", "SQ", "UN", "UT"}
SHORT_HEADER_VRS = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "PN", "SH",
                    "SL", "SS", "ST", "TM", "UI", "UL", "US", "??"}
KNOWN_VRS = (TEXT_VRS | {"AT", "FD", "FL", "LT", "OB", "OW", "SL", "SQ", "SS", "UL", "UN", "US", "UT"})
BINARY_SIZES = {"AT": 4, "FD": 8, "FL": 4, "SL": 4, "SS": 2, "UL": 4, "US": 2}
SUPPORTED_SYNTAXES = {"1.2.840.10008.1.2": (False, False), "1.2.840.10008.1.2.1": (True, False),
                      "1.2.840.10008.1.2.2": (True, True)}
MAX_DEPTH = 64

# Messages our reader may fail with; anything else is a difference.
READER_MESSAGES = {"EOF", "!good stream", "no DICM tag on stream", "unexpetecd end of group",
                   "unexpected tag out of order", "invalid VR associated to group",
                   "invalid Molteplicity associated to group", "Unknown transfer syntax", "invalid VR",
                   "no zero value after VR", "sequences nested too deeply", "no transfer syntax in group",
                   "unalligned data in AT", "unalligned data in FD", "unalligned data in FL",
                   "unalligned data in SL", "unalligned data in SS", "unalligned data in UL",
                   "unalligned data in US"}

# Reasons the model records; the first group is what the acceptance rules allow.
REFUSALS = {"invalid-vr", "invalid-value", "unknown-syntax", "not-dicom"}
DIVERGENCES = {"unknown-sequence-dropped", "meta-without-length", "syntax-uid-invalid", "nesting-limit",
               "dictionary-vr-implicit", "unknown-tag-implicit", "pseudo-vr-implicit", "duplicate-tag",
               "item-outside-item"}


def fmt_tag(tag):
    return "%04x,%04x" % (tag >> 16, tag & 0xFFFF)


# --------------------------------------------------------------------------- dictionary

def load_dictionary(path):
    """Our dictionary: tag -> VR as the reader uses it ('UN' for pseudo-VRs, 'na' kept)."""
    entries = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            words = line.split()
            if len(words) < 2 or not re.fullmatch(r"[0-9a-fA-F]{4},[0-9a-fA-F]{4}", words[0]):
                continue
            vr = words[1]
            if vr != "na" and (vr[0].islower() or vr[1:2].islower()):
                vr = "UN"
            entries[int(words[0].replace(",", ""), 16)] = vr
    return entries


# --------------------------------------------------------------------------- syntax checks
# Written from the rules of the reader's text VRs, independently of its code.

class Scan:
    def __init__(self, s):
        self.s, self.i = s, 0

    def end(self):
        return self.i >= len(self.s)

    def peek(self):
        return "" if self.end() else self.s[self.i]

    def take(self, chars):
        if not self.end() and self.s[self.i] in chars:
            self.i += 1
            return True
        return False

    def digits(self, most=None):
        n = 0
        while not self.end() and self.s[self.i].isdigit() and self.s[self.i].isascii() and (most is None or n < most):
            self.i += 1
            n += 1
        return n

    def spaces(self):
        while self.take(" "):
            pass


def values_check(text, one_value):
    """Runs one_value over each backslash-separated value; a final backslash fails."""
    if text == "":
        return True
    sc = Scan(text)
    while True:
        if not one_value(sc):
            return False
        if sc.end():
            return True
        if not sc.take("\\"):
            return False
        if sc.end():
            return False


def check_ae(text):
    def value(sc):
        sc.spaces()
        n = 0
        while not sc.end() and sc.peek() not in " \\":
            if sc.peek() in "\n\f\r\x1b\x00":
                return False
            sc.i += 1
            n += 1
        sc.spaces()
        return n <= 16
    return values_check(text, value)


def check_as(text):
    def value(sc):
        while not sc.end() and sc.peek() != "\\":
            n = sc.digits(3)
            if sc.end():
                return True
            if n != 3 or not sc.take("DWMY"):
                return False
        return True
    return values_check(text, value)


def check_cs(text):
    def value(sc):
        sc.spaces()
        start = sc.i
        while not sc.end() and sc.peek() != "\\":
            c = sc.peek()
            if not (("A" <= c <= "Z") or ("0" <= c <= "9") or c in "_ "):
                return False
            sc.i += 1
        return sc.end() or sc.i - start <= 16
    return values_check(text, value)


def check_da(text):
    def value(sc):
        start = sc.i
        if sc.digits(4) != 4:
            return False
        sc.take(".")
        if sc.digits(2) != 2:
            return False
        sc.take(".")
        if sc.digits(2) != 2:
            return False
        return sc.i - start in (8, 10)
    return values_check(text, value)


def check_ds(text):
    def value(sc):
        sc.spaces()
        start = sc.i
        sc.take("+-")
        n = sc.digits()
        if sc.take("."):
            n += sc.digits()
        if n == 0:
            return False
        if sc.take("eE"):
            sc.take("+-")
            if sc.digits() == 0:
                return False
        if sc.i - start > 16:
            return False
        sc.spaces()
        return True
    return values_check(text, value)


def check_dt(text):
    def value(sc):
        sc.spaces()
        if sc.digits(14) != 14 and not sc.end():
            return False
        if sc.take("."):
            if sc.digits(6) != 6:
                return False
            if sc.take("+-") and sc.digits(4) != 4:
                return False
        sc.spaces()
        return True
    return values_check(text, value)


def check_is(text):
    def value(sc):
        sc.spaces()
        sc.take("+-")
        if sc.digits() == 0:
            return False
        sc.spaces()
        return True
    return values_check(text, value)


def check_lo(text):
    return all(ord(c) >= 32 or ord(c) == 27 for c in text)


def check_pn(text):
    return not any(c in text for c in "\n\f\r")


def check_tm(text):
    if text == "":
        return True
    sc = Scan(text)
    while True:
        for part in range(3):
            if sc.digits(2) != 2:
                return False
            if part < 2:
                if sc.end():
                    return True
                sc.take(":")
        if sc.take(".") and sc.digits(7) > 6:
            return False
        sc.spaces()
        if sc.end():
            return True
        if not sc.take("\\"):
            return False
        if sc.end():  # a final backslash passes for TM
            return True


def check_ui(text):
    if len(text) > 64:
        return False

    def value(sc):
        while True:
            if sc.digits() == 0:
                return False
            if not sc.take("."):
                break
        if sc.i % 2 == 1 and sc.peek() == "\x00":
            sc.i += 1
        return True
    return values_check(text, value)


CHECKS = {"AE": check_ae, "AS": check_as, "CS": check_cs, "DA": check_da, "DS": check_ds, "DT": check_dt,
          "IS": check_is, "LO": check_lo, "SH": check_lo, "PN": check_pn, "TM": check_tm, "UI": check_ui,
          "ST": lambda text: len(text) <= 1024}


# --------------------------------------------------------------------------- value conversion

def leading_int(s):
    s = s.strip(" ")
    sign = 1
    if s[:1] in ("+", "-"):
        sign = -1 if s[0] == "-" else 1
        s = s[1:]
    m = re.match(r"[0-9]*", s)
    v = sign * int(m.group(0) or "0")
    return max(-2 ** 31, min(2 ** 31 - 1, v))


def two(s):
    return int(s[:2]) if len(s) >= 2 and s[:2].isdigit() else 0


def convert_piece(vr, piece):
    if vr in ("AE", "CS", "DT", "LO", "PN", "SH", "ST", "UI"):
        return ("str", piece.strip(" "))
    if vr == "AS":
        m = re.match(r"[0-9]*", piece)
        unit = piece[3] if len(piece) >= 4 else ""
        return ("str", "%d%s" % (int(m.group(0) or "0"), unit))
    if vr == "DA":
        year = int(piece[0:4])
        month = piece[5:7] if piece[4:5] == "." else piece[4:6]
        return ("str", "%04d%02d%02d" % (year, int(month), int(piece[-2:])))
    if vr == "DS":
        return ("float", float(piece.strip(" ")))
    if vr == "IS":
        return ("int", leading_int(piece))
    if vr == "TM":
        s = piece.strip(" ")
        parts = [0, 0, 0]
        for k in range(2):
            if len(s) >= 2:
                parts[k] = two(s)
                s = s[2:]
            if s[:1] == ":":
                s = s[1:]
        if len(s) >= 2:
            parts[2] = two(s)
        return ("str", "%02d%02d%02d" % tuple(parts))
    raise ValueError(vr)


class Expected:
    """One element as pixra-dump must print it."""

    def __init__(self, tag, vr, values=None, text=None, invalid=False, items=None, note=None):
        self.tag, self.vr, self.values, self.text = tag, vr, values, text
        self.invalid, self.items, self.note = invalid, items, note


def expect_text(tag, vr, raw):
    text = raw.decode("latin-1")
    ok = CHECKS[vr](text)
    if not ok:
        return Expected(tag, vr, values=[], invalid=True)
    text = text.split("\x00", 1)[0]
    values = [convert_piece(vr, p) for p in text.split("\\") if p != ""]
    return Expected(tag, vr, values=values)


# --------------------------------------------------------------------------- dcmdump parsing

LINE_RE = re.compile(r"^(?P<ind> *)\((?P<g>[0-9a-f]{4}),(?P<e>[0-9a-f]{4})\) (?P<vr>\S\S) (?P<val>.*?) *"
                     r"# *(?P<len>\d+|u/l), *(?P<vm>\d+)(?: (?P<name>[^#]*))?$")


class Token:
    """An element header, item or delimiter as the file holds it."""

    def __init__(self, tag, vr, length, value, indent):
        self.tag, self.vr, self.length, self.value, self.indent = tag, vr, length, value, indent
        self.end = None  # index of the first token after a defined-length container
        self.container = False

    def __repr__(self):
        return "<%s %s %s>" % (fmt_tag(self.tag), self.vr, self.length)


ENTITIES = {"amp": "&", "lt": "<", "gt": ">", "quot": '"', "apos": "'"}


def unquote(s):
    """Undoes dcmdump's +Qn quoting (html.unescape would turn &#0; into U+FFFD)."""
    def one(m):
        name = m.group(1)
        if name.startswith("#x"):
            return chr(int(name[2:], 16))
        if name.startswith("#"):
            return chr(int(name[1:]))
        return ENTITIES.get(name, m.group(0))
    return re.sub(r"&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);", one, s).encode("latin-1", errors="replace")


def parse_dcmdump(text, stderr):
    """Returns (meta tokens, data tokens, data set transfer syntax name)."""
    nonstandard = {}
    for m in re.finditer(r"Non-standard VR '(..)' \(([0-9a-f]{2})\\([0-9a-f]{2})\) encountered while parsing "
                         r"element \(([0-9a-f]{4}),([0-9a-f]{4})\)", stderr):
        nonstandard[int(m.group(4) + m.group(5), 16)] = m.group(1)
    for m in re.finditer(r"Found element \(([0-9a-f]{4}),([0-9a-f]{4})\) with VR UN and undefined length", stderr):
        nonstandard[int(m.group(1) + m.group(2), 16)] = "UN"  # DCMTK shows it as SQ
    sections = {"meta": [], "data": []}
    current = None
    open_containers = []
    syntax = None

    def close_to(indent, tokens):
        while open_containers and open_containers[-1].indent >= indent:
            tok = open_containers.pop()
            tok.end = len(tokens)

    for line in text.split("\n"):
        if line.startswith("# Dicom-Meta-Information-Header"):
            current = sections["meta"]
            continue
        if line.startswith("# Dicom-Data-Set"):
            close_to(0, current if current is not None else [])
            current = sections["data"]
            continue
        if line.startswith("# Used TransferSyntax:"):
            if current is sections["data"]:
                syntax = line.split(":", 1)[1].strip()
            continue
        m = LINE_RE.match(line)
        if not m:
            continue
        if current is None:
            current = sections["data"]
        indent = len(m.group("ind"))
        close_to(indent, current)
        tag = int(m.group("g") + m.group("e"), 16)
        vr, val = m.group("vr"), m.group("val")
        length = UNDEFINED if m.group("len") == "u/l" else int(m.group("len"))
        if tag in (ITEM_END, SEQ_END) and "re-encod" in val:
            continue  # shown by dcmdump, not in the file
        if tag in nonstandard:
            vr = nonstandard[tag]
        tok = Token(tag, vr, length, val, indent)
        current.append(tok)
        if val.startswith("(Sequence with") or val.startswith("(Item with") or val.startswith("(PixelSequence"):
            tok.container = True
            open_containers.append(tok)
    close_to(0, current if current is not None else [])
    return sections["meta"], sections["data"], syntax


def dcmtk_values(tok):
    """DCMTK's value as raw bytes (text VRs) or a list of numbers (binary VRs)."""
    v = tok.value
    if v == "(no value available)":
        return b"" if tok.vr not in BINARY_SIZES else []
    if v.startswith("[") and v.endswith("]"):
        return unquote(v[1:-1])
    if tok.vr == "AT":
        return [(int(a, 16), int(b, 16)) for a, b in re.findall(r"\(([0-9a-f]{4}),([0-9a-f]{4})\)", v)]
    if tok.vr in ("FL", "FD"):
        return [float(x) for x in v.split("\\")]
    if tok.vr in ("US", "SS", "UL", "SL"):
        return [int(x) for x in v.split("\\")]
    return v


def raw_bytes(tok, big):
    """The value bytes, rebuilt from DCMTK's display (used when our VR differs from DCMTK's)."""
    v = dcmtk_values(tok)
    if isinstance(v, bytes):
        return v
    order = ">" if big else "<"
    if tok.vr in ("OB", "UN", "??"):
        return bytes(int(x, 16) for x in tok.value.split("\\")) if tok.length else b""
    if tok.vr == "OW":
        return b"".join(struct.pack(order + "H", int(x, 16)) for x in tok.value.split("\\")) if tok.length else b""
    codes = {"US": "H", "SS": "h", "UL": "I", "SL": "i", "FL": "f", "FD": "d"}
    if tok.vr in codes:
        return b"".join(struct.pack(order + codes[tok.vr], x) for x in v)
    if tok.vr == "AT":
        return b"".join(struct.pack(order + "HH", g, e) for g, e in v)
    return None


# --------------------------------------------------------------------------- model of our reader

class Failure(Exception):
    pass


class Unmodelled(Exception):
    pass


class ReaderModel:
    def __init__(self, dictionary, tokens, explicit, big):
        self.dict, self.tokens, self.explicit, self.big = dictionary, tokens, explicit, big
        self.pos = 0
        self.reasons = set()

    def header(self, explicit):
        tok = self.tokens[self.pos]
        self.pos += 1
        entry = self.dict.get(tok.tag)
        if explicit:
            if entry is None:
                vr = tok.vr
            elif entry == "na":
                vr = "--"
            else:
                vr = tok.vr
                if entry != "UN" and vr != entry:
                    self.reasons.add("invalid-vr")
                    raise Failure("invalid VR")
            if vr not in LONG_HEADER_VRS and vr not in SHORT_HEADER_VRS and vr != "--":
                self.reasons.add("invalid-vr")
                raise Failure("invalid VR")
        else:
            vr = entry if entry is not None else "UN"
            if entry is None and tok.tag & 0x00010000 == 0 and tok.vr not in ("UN", "??"):
                self.reasons.add("unknown-tag-implicit")
            elif entry not in (None, "na", "UN") and entry != tok.vr and tok.vr not in ("na", "??"):
                self.reasons.add("dictionary-vr-implicit")
            elif entry == "UN" and tok.vr not in ("OB", "OW", "UN", "??") and tok.tag != PIXEL_DATA:
                # "xs" and the other pseudo-VRs: the value stays unread bytes
                self.reasons.add("pseudo-vr-implicit")
        return tok, vr

    def skip_content(self, tok):
        """Moves past the tokens inside a container that is read as one value."""
        if tok.container:
            if tok.length is UNDEFINED:
                raise Unmodelled("undefined-length container read as a plain value")
            self.pos = tok.end

    def create_and_read(self, tok, vr, depth):
        tag = tok.tag
        if tag == ITEM:
            return Expected(tag, "item", values=[])
        if tag == PIXEL_DATA:
            vr = "OB" if vr == "OB" else "OW"
        elif vr in ("--", "UN"):
            vr = "UN"
        elif vr not in KNOWN_VRS:
            if tok.length is UNDEFINED:
                raise Failure("EOF")
            self.skip_content(tok)
            return None
        if vr == "SQ":
            if not tok.container:
                raise Unmodelled("%s read as a sequence but DCMTK saw a plain value" % fmt_tag(tag))
            return self.read_sequence(tok, depth + 1)
        if tok.container and tok.vr != "SQ" and tok.value.startswith("(PixelSequence"):
            raise Unmodelled("encapsulated pixel data")
        if vr == "UN" and tok.length is UNDEFINED:
            if tok.container:
                # Our reader reads such a sequence through in implicit VR and drops it.
                saved = self.explicit
                self.explicit = False
                try:
                    self.read_sequence(tok, depth + 1)
                finally:
                    self.explicit = saved
                self.reasons.add("unknown-sequence-dropped")
            return Expected(tag, "UN", text="<unknown>")
        if vr in ("UN", "OB", "OW"):
            self.skip_content(tok)
            return Expected(tag, vr, text="<unknown>" if vr == "UN" else "<binary data>")
        if tok.container:
            raise Unmodelled("%s is a sequence for DCMTK but %s for us" % (fmt_tag(tag), vr))
        if tok.length is UNDEFINED:
            raise Unmodelled("undefined length on %s" % vr)
        if vr in TEXT_VRS or vr in ("LT", "UT"):
            if tok.vr in TEXT_VRS or tok.vr in ("LT", "UT", "UC", "UR"):
                raw = dcmtk_values(tok)
            else:
                raw = raw_bytes(tok, self.big)
            if raw is None or not isinstance(raw, bytes):
                raise Unmodelled("no raw bytes for %s" % fmt_tag(tag))
            if len(raw) != tok.length:
                raise Unmodelled("value of %s is %d bytes, header says %d" % (fmt_tag(tag), len(raw), tok.length))
            if vr == "LT":
                text = raw.decode("latin-1")
                if len(raw) > 1024:
                    self.reasons.add("invalid-value")
                    return Expected(tag, vr, text=text, invalid=True)
                return Expected(tag, vr, text=text.rstrip(" \t\r\n"))
            if vr == "UT":
                return Expected(tag, vr, text=raw.decode("latin-1"))
            e = expect_text(tag, vr, raw)
            if e.invalid:
                self.reasons.add("invalid-value")
            return e
        size = BINARY_SIZES[vr]
        if tok.length % size:
            raise Failure("unalligned data in " + vr)
        if tok.vr == vr:
            values = dcmtk_values(tok)
        else:
            raw = raw_bytes(tok, self.big)
            if raw is None:
                raise Unmodelled("no raw bytes for %s" % fmt_tag(tag))
            order = ">" if self.big else "<"
            code = {"US": "H", "SS": "h", "UL": "I", "SL": "i", "FL": "f", "FD": "d", "AT": "HH"}[vr]
            values = [x if len(x) > 1 else x[0] for x in struct.iter_unpack(order + code, raw)]
        return Expected(tag, vr, values=list(values))

    def read_into(self, dataset, tok, vr, depth):
        element = self.create_and_read(tok, vr, depth)
        if element is not None:
            if tok.tag in dataset:
                self.reasons.add("duplicate-tag")
            dataset[tok.tag] = element

    def read_sequence(self, seq, depth):
        if depth > MAX_DEPTH:
            self.reasons.add("nesting-limit")
            raise Failure("sequences nested too deeply")
        items = []
        current = None
        while seq.length is UNDEFINED or self.pos < seq.end:
            if self.pos >= len(self.tokens):
                raise Failure("EOF")
            tok, vr = self.header(self.explicit)
            if tok.tag == ITEM:
                current = {}
                items.append(current)
            elif tok.tag == ITEM_END:
                pass
            elif tok.tag == SEQ_END:
                break
            else:
                element = self.create_and_read(tok, vr, depth)
                if element is not None and current is not None:
                    current[tok.tag] = element
                elif element is not None:
                    self.reasons.add("item-outside-item")
        return Expected(seq.tag, "SQ", items=items)

    def read_dataset(self, dataset):
        while self.pos < len(self.tokens):
            tok, vr = self.header(self.explicit)
            self.read_into(dataset, tok, vr, 0)


def model_file(dictionary, meta, data):
    """Runs the reader model; returns (elements, failure message or None, reasons)."""
    dataset = {}
    reasons = set()
    # The meta group: explicit little endian, ended by its group length.
    model = ReaderModel(dictionary, meta + data, True, False)
    try:
        end = None
        last = 0
        while True:
            if model.pos >= len(model.tokens):
                raise Failure("EOF")
            tok, vr = model.header(True)
            if tok.tag >> 16 != 0x0002:
                if end is None:
                    reasons.add("meta-without-length")
                raise Failure("unexpetecd end of group")
            if tok.tag <= last:
                raise Failure("unexpected tag out of order")
            element = model.create_and_read(tok, vr, 0)
            if element is None:
                continue
            dataset[tok.tag] = element
            last = tok.tag
            if tok.tag & 0xFFFF == 0:
                if element.vr != "UL":
                    raise Failure("invalid VR associated to group")
                if len(element.values) != 1:
                    raise Failure("invalid Molteplicity associated to group")
                end = len(meta)
            if end is not None and model.pos >= end:
                break
        syntax = dataset.get(0x00020010)
        if syntax is None:
            raise Failure("no transfer syntax in group")
        if syntax.vr != "UI" or syntax.invalid or len(syntax.values) != 1:
            if syntax.invalid:
                reasons.add("syntax-uid-invalid")
            raise Failure("invalid Molteplicity associated to group")
        uid = syntax.values[0][1]
        if uid not in SUPPORTED_SYNTAXES:
            reasons.add("unknown-syntax")
            raise Failure("Unknown transfer syntax")
        explicit, big = SUPPORTED_SYNTAXES[uid]
        body = ReaderModel(dictionary, model.tokens[model.pos:], explicit, big)
        try:
            body.read_dataset(dataset)
        finally:
            reasons |= body.reasons
    except Failure as f:
        reasons |= model.reasons
        return dataset, str(f), reasons
    reasons |= model.reasons
    return dataset, None, reasons


# --------------------------------------------------------------------------- pixra-dump parsing

PIX_RE = re.compile(r"^(?P<ind> *)(?P<g>[0-9a-f]{4}),(?P<e>[0-9a-f]{4}) (?P<name>.*?) : (?P<val>.*)$", re.S)
ITEM_RE = re.compile(r"^(?P<ind> *)item (?P<n>\d+)$")


class Printed:
    def __init__(self, tag, text, indent):
        self.tag, self.text, self.indent, self.items = tag, text, indent, []


def parse_pixra(text):
    """pixra-dump's element lines as a tree: {tag: Printed}, items as lists of such dicts."""
    root = {}
    stack = [[0, root, None]]  # indent of the data set's elements, the data set, its last element
    last = None
    for line in text.split("\n"):
        if line.startswith("private ") or line.startswith("# "):
            last = None
            continue
        m = PIX_RE.match(line)
        im = ITEM_RE.match(line)
        if m and len(m.group("ind")) % 2 == 0:
            indent = len(m.group("ind"))
            while len(stack) > 1 and stack[-1][0] > indent:
                stack.pop()
            last = Printed(int(m.group("g") + m.group("e"), 16), m.group("val"), indent)
            stack[-1][1][last.tag] = last
            stack[-1][2] = last
        elif im:
            indent = len(im.group("ind"))
            while len(stack) > 1 and stack[-1][0] > indent - 1:
                stack.pop()
            owner = stack[-1][2]
            item = {}
            if owner is not None:
                owner.items.append(item)
            stack.append([indent + 1, item, None])
            last = None
        elif last is not None:
            last.text += "\n" + line  # a value with a line break
    _trim_trailing_newlines(root)
    return root


def _trim_trailing_newlines(dataset):
    for p in dataset.values():
        # the final newline of the output is not part of the last value
        while p.text.endswith("\n"):
            p.text = p.text[:-1]
        for item in p.items:
            _trim_trailing_newlines(item)


# --------------------------------------------------------------------------- comparison

def same_number(a, b):
    if isinstance(a, float) or isinstance(b, float):
        a, b = float(a), float(b)
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        if math.isinf(a) or math.isinf(b):
            return a == b
        return math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-37 if abs(a) < 1e-30 else 0.0)
    return a == b


def parse_number(s):
    s = s.strip()
    if s in ("nan", "-nan"):
        return float("nan")
    if re.fullmatch(r"[+-]?\d+", s):
        return int(s)
    return float(s)


def compare_element(path, exp, got, diffs, skip=frozenset()):
    text = got.text
    invalid_mark = "(invalid value)"
    got_invalid = text.endswith(invalid_mark)
    if got_invalid:
        text = text[:-len(invalid_mark)]
    if exp.invalid != got_invalid:
        diffs.append("%s: expected %s, pixra-dump %s" % (
            path, "invalid value" if exp.invalid else "a valid value", "marks it invalid" if got_invalid
            else "shows %r" % text))
        return
    if exp.vr == "SQ":
        if text != "":
            diffs.append("%s: sequence line carries %r" % (path, text))
        if len(exp.items) != len(got.items):
            diffs.append("%s: %d items expected, pixra-dump shows %d" % (path, len(exp.items), len(got.items)))
        for n, (ei, gi) in enumerate(zip(exp.items, got.items), 1):
            compare_dataset("%s[%d]" % (path, n), ei, gi, diffs, skip)
        return
    if exp.vr == "item":
        if text != "":
            diffs.append("%s: item element carries %r" % (path, text))
        return
    if exp.text is not None:
        if exp.vr in ("LT", "UT") and not exp.invalid:
            # the dump's lines cannot show trailing line breaks
            ok = text.rstrip(" \r\n") == exp.text.rstrip(" \r\n")
        else:
            ok = text == exp.text
        if not ok:
            diffs.append("%s: expected %r, pixra-dump %r" % (path, exp.text[:200], text[:200]))
        return
    if exp.vr == "AT":
        want = "\\".join("%04x,%04x" % (g, e) for g, e in exp.values)
        if text != want:
            diffs.append("%s: expected %r, pixra-dump %r" % (path, want, text))
        return
    if exp.vr in BINARY_SIZES:
        values = [("float" if exp.vr in ("FL", "FD") else "int", v) for v in exp.values]
    else:
        values = exp.values
    if all(kind == "str" for kind, _ in values):
        want = "\\".join(v for _, v in values)
        if text != want:
            diffs.append("%s: expected %r, pixra-dump %r" % (path, want, text))
        return
    pieces = text.split("\\") if text != "" else []
    if len(pieces) != len(values):
        diffs.append("%s: expected %d values %r, pixra-dump %r" % (path, len(values), [v for _, v in values], text))
        return
    for (kind, want), piece in zip(values, pieces):
        try:
            got_number = parse_number(piece)
        except ValueError:
            diffs.append("%s: pixra-dump value %r is not a number" % (path, piece))
            return
        if not same_number(want, got_number):
            diffs.append("%s: expected %r, pixra-dump %r" % (path, want, piece))
            return


def compare_dataset(path, expected, got, diffs, skip=frozenset()):
    for tag in sorted(set(expected) | set(got)):
        p = "%s.(%s)" % (path, fmt_tag(tag)) if path else "(%s)" % fmt_tag(tag)
        if tag in skip:
            continue
        if tag not in got:
            diffs.append("%s: missing in pixra-dump" % p)
        elif tag not in expected:
            diffs.append("%s: extra in pixra-dump: %r" % (p, got[tag].text[:100]))
        else:
            compare_element(p, expected[tag], got[tag], diffs, skip)


# --------------------------------------------------------------------------- driver

def run_dcmdump(path):
    r = subprocess.run(["dcmdump", "-dc", "+L", "-Un", "+Qn", path], capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def run_pixra(binary, path, timeout):
    try:
        r = subprocess.run([binary, path], capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "", ""
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def pixra_failure(rc, stderr):
    m = re.search(r"^error: (.*)$", stderr, re.M)
    if m:
        return m.group(1)
    m = re.search(r"not a DICOM file \((.*)\)$", stderr, re.M)
    if m:
        return m.group(1)
    if "cannot open" in stderr:
        return "cannot open"
    return None


STANDARD_LONG_VRS = LONG_HEADER_VRS | {"OD", "OF", "OL", "OV", "SV", "UC", "UR", "UV"}


def explicit_syntax(dataset):
    syntax = dataset.get(0x00020010)
    if syntax is None or not syntax.values:
        return True
    return SUPPORTED_SYNTAXES.get(syntax.values[0][1], (True, False))[0]


def length_faults(meta, data, explicit, file_size):
    """Defined lengths of sequences and items that disagree with what DCMTK found inside.

    DCMTK follows item lengths and reads past the end of a sequence's defined length, or
    stops short at the end of the file, without a word; our reader ends a sequence where
    its length says and does not use item lengths, so such files cannot be judged from
    DCMTK's dump."""
    def size(i, tokens, explicit):
        tok = tokens[i]
        if tok.tag in (ITEM, ITEM_END, SEQ_END) or not explicit:
            head = 8
        else:
            head = 12 if tok.vr in STANDARD_LONG_VRS or tok.vr not in SHORT_HEADER_VRS else 8
        if tok.container:
            inner, j = 0, i + 1
            while j < (tok.end if tok.end is not None else len(tokens)):
                n, j = size(j, tokens, explicit)
                inner += n
            if tok.length is not UNDEFINED and inner != tok.length:
                faults.append("%s declares %d bytes, holds %d" % (fmt_tag(tok.tag), tok.length, inner))
            return head + inner, j
        if tok.length is UNDEFINED:
            return head, i + 1
        return head + tok.length, i + 1

    faults = []
    total = 132
    for tokens, is_explicit in ((meta, True), (data, explicit)):
        i = 0
        while i < len(tokens):
            n, i = size(i, tokens, is_explicit)
            total += n
    if total != file_size:
        # DCMTK made up delimiters at the end of the file, or skipped bytes it could not place
        faults.append("DCMTK's elements add up to %d bytes, the file has %d" % (total, file_size))
    return faults


def check_file(path, args, dictionary):
    rec = {"file": path, "class": None, "details": []}
    rc, out, err = run_pixra(args.pixra_dump, path, args.timeout)
    if rc is None:
        rec["class"] = "TIMEOUT"
        return rec
    rec["pixra_rc"] = rc
    if rc < 0 or rc >= 128 or "Sanitizer" in err or "runtime error:" in err:
        rec["class"] = "CRASH"
        rec["details"].append("rc=%d %s" % (rc, err.strip()[-2000:]))
        return rec
    failure = pixra_failure(rc, err) if rc != 0 else None
    rec["pixra_failure"] = failure
    if rc != 0 and failure not in READER_MESSAGES:
        rec["details"].append("pixra-dump failed with a message the reader does not have: %r" % (failure,))
    drc, dout, derr = run_dcmdump(path)
    rec["dcmtk_rc"] = drc
    dcmtk_error = [l for l in derr.split("\n") if l.startswith("E: ") or l.startswith("F: ")]
    if drc != 0 or dcmtk_error:
        rec["dcmtk_error"] = " | ".join(dcmtk_error)[:300]
        if rc == 0:
            rec["class"] = "accepts-more"
        elif rec["details"]:
            rec["class"] = "DIFF"
        else:
            rec["class"] = "both-reject"
        return rec
    meta, data, _ = parse_dcmdump(dout, derr)
    # DCMTK keeps the first of two elements with one tag and drops the second from its
    # dump; we keep the second, so such tags cannot be compared.
    duplicates = {int(g + e, 16) for g, e in re.findall(
        r"Element \(([0-9a-f]{4}),([0-9a-f]{4})\) found twice in one data set", derr)}
    with open(path, "rb") as f:
        prefix = f.read(132)
    try:
        if len(prefix) < 132:
            expected, exp_failure, reasons = {}, "EOF", {"not-dicom"}
        elif prefix[128:132] != b"DICM":
            expected, exp_failure, reasons = {}, "no DICM tag on stream", {"not-dicom"}
        else:
            expected, exp_failure, reasons = model_file(dictionary, meta, data)
    except Unmodelled as u:
        rec["class"] = "unmodelled"
        rec["details"].append(str(u))
        return rec
    rec["expected_failure"] = exp_failure
    diffs = rec["details"]
    if exp_failure != failure:
        diffs.append("read result: expected %s, pixra-dump %s" % (
            "failure %r" % exp_failure if exp_failure else "a complete read",
            "failure %r" % failure if failure else "a complete read (rc=%d)" % rc))
    if rc == 2 and failure is not None:
        got = {}
    else:
        got = parse_pixra(out)
    for tag in duplicates:
        reasons.add("duplicate-tag")
        rec.setdefault("notes", []).append("(%s) twice in the file: DCMTK kept the first, not compared"
                                           % fmt_tag(tag))
    compare_dataset("", expected, got, diffs, duplicates)
    rec["reasons"] = sorted(reasons)
    warnings = [l[3:] for l in derr.split("\n") if l.startswith("W: ")]
    warnings += length_faults(meta, data, explicit_syntax(expected), os.path.getsize(path))
    if failure == "no zero value after VR" and exp_failure != failure:
        warnings.append("DCMTK ignores the reserved field after a long-form VR")
    if diffs and warnings:
        # DCMTK worked around a fault of the file; its parse is then no oracle for ours.
        rec["class"] = "dcmtk-lenient"
        rec["details"].insert(0, "dcmtk lenient: " + " | ".join(warnings)[:300])
    elif diffs:
        rec["class"] = "DIFF"
    elif reasons & DIVERGENCES:
        rec["class"] = "divergent"
    elif reasons & REFUSALS or exp_failure:
        rec["class"] = "refused"
    else:
        rec["class"] = "identical"
    return rec


def collect(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for dirpath, _, names in os.walk(p):
                files.extend(os.path.join(dirpath, n) for n in names if not n.endswith((".dump", ".txt", ".py")))
        else:
            files.append(p)
    return sorted(files)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("paths", nargs="+")
    ap.add_argument("--pixra-dump", required=True)
    ap.add_argument("--dictionary", default=DEFAULT_DICTIONARY)
    ap.add_argument("--timeout", type=float, default=10.0)
    ap.add_argument("--show", choices=("all", "problems", "none"), default="problems")
    ap.add_argument("--json")
    args = ap.parse_args()
    dictionary = load_dictionary(args.dictionary)
    counts = {}
    by_folder = {}
    records = []
    problems = ("DIFF", "CRASH", "TIMEOUT", "accepts-more", "unmodelled", "dcmtk-lenient")
    for path in collect(args.paths):
        rec = check_file(path, args, dictionary)
        records.append(rec)
        cls = rec["class"]
        counts[cls] = counts.get(cls, 0) + 1
        folder = os.path.basename(os.path.dirname(path))
        by_folder.setdefault(folder, {}).setdefault(cls, 0)
        by_folder[folder][cls] += 1
        if args.show == "all" or (args.show == "problems" and cls in problems):
            extra = ""
            if rec.get("reasons"):
                extra = " [%s]" % ",".join(rec["reasons"])
            print("%-12s %s%s" % (cls, path, extra))
            for d in (rec["details"] + rec.get("notes", []))[:12]:
                print("    " + d)
            if rec.get("dcmtk_error") and cls != "both-reject":
                print("    dcmtk: " + rec["dcmtk_error"])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(records, f, indent=1)
    classes = ["identical", "refused", "divergent", "both-reject", "accepts-more", "dcmtk-lenient", "unmodelled",
               "DIFF", "CRASH", "TIMEOUT"]
    print("\n%-14s %s" % ("folder", " ".join("%14s" % c for c in classes)))
    for folder in sorted(by_folder):
        print("%-14s %s" % (folder, " ".join("%14d" % by_folder[folder].get(c, 0) for c in classes)))
    print("%-14s %s" % ("total", " ".join("%14d" % counts.get(c, 0) for c in classes)))
    return 1 if any(counts.get(c) for c in ("DIFF", "CRASH", "TIMEOUT")) else 0


if __name__ == "__main__":
    sys.exit(main())
