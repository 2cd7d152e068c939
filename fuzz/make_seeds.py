#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: probes like the tests' fixtures, in the
fuzz targets' input format (see caller_image.h). Run it again after changing that format."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Ptr:
    """A far pointer to `offset` in segment `seg`; its selector is written by a fixup."""

    def __init__(self, seg, offset):
        self.seg, self.offset = seg, offset


class Image:
    def __init__(self):
        self.segs = []  # [flags, limit, bytearray]
        self.fixups = []

    def segment(self, limit=0x0FFF, flags=0):
        self.segs.append([flags, limit, bytearray()])
        return len(self.segs) - 1

    def put(self, seg, *parts):
        """Appends the parts to a segment; answers the offset of the first."""
        data = self.segs[seg][2]
        start = len(data)
        for p in parts:
            if isinstance(p, Ptr):
                data += struct.pack("<H", p.offset)
                self.fixups.append((seg, len(data), p.seg))
                data += b"\0\0"
            elif isinstance(p, int):
                data.append(p)
            else:
                data += p
        return start

    def encode(self):
        out = bytearray([len(self.segs) - 1])
        for flags, limit, data in self.segs:
            out += struct.pack("<BHH", flags, limit, len(data)) + data
        out.append(len(self.fixups))
        for seg, offset, target in self.fixups:
            out += struct.pack("<BHB", seg, offset, target)
        return out


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def pointer(seg, offset):
    return struct.pack("<BH", seg, offset)


NULL = Ptr(0, 0)  # replaced below where a null pointer is wanted


def full_probe(img, s, alert_eye=b"GA", with_alert=True):
    """Every section, and a GA alert with subvectors, cause records and qualifiers."""
    text = img.put(s, b"controller timed out\0")
    pid = img.put(s, b"PI", b"QORDD\0\0\0\0\0", b"0001\0", b"DISK01\0\0\0", b"LEVEL2\0\0\0", b"SYS\0\0\0\0\0\0", b"D")
    m1 = img.put(s, b"drive not ready\0")
    i1 = img.put(s, b"C:\0")
    opt = img.put(s, b"press retry\0")
    msg = img.put(s, b"MG", Ptr(s, m1), u16(4711), b"\0\0\0", 1, Ptr(s, i1), b"\0" * 32, Ptr(s, opt))
    sst = img.put(s, b"SSseek failed\0")
    cnt = img.put(s, u16(4), b"\xde\xad\0\xef")
    err = img.put(s, b"ER", u32(0x12), u32(0xFFFFFFFF), Ptr(s, sst), Ptr(s, cnt))
    name = img.put(s, b"regs\0")
    raw = img.put(s, b"\x01\x02\x03\x04")
    itext = img.put(s, b"ok\0")
    data = img.put(s, b"DSA", Ptr(s, name), u16(2), 1, Ptr(s, name), 0, Ptr(s, raw), u32(4), 0, u32(0), 1,
                   Ptr(s, itext), u32(0))
    alert = 0
    if with_alert:
        sv = img.put(s, b"\x07\x92\0\0\x02\x40\x12", b"\x06\x93\x30\x01\x30\x02", b"\x04\x96\x01\x02", b"\x03\x31\x01", 0)
        qtext = img.put(s, b"DISK\0" + b"\0" * 40)
        qbytes = img.put(s, b"\x02\xaa\xbb" + b"\0" * 42)
        quals = img.put(s, 0x21, 1, Ptr(s, qtext), 0x22, 0, Ptr(s, qbytes))
        cause = img.put(s, 1, 1, b"\xc1\x23" + b"\0" * 8, 1, b"\x00\x01" + b"\0" * 8, 2, Ptr(s, quals))
        arr = img.put(s, Ptr(s, cause))
        alert = img.put(s, alert_eye, 1, u16(0x5555), 1, u16(0x7777), b"\0" * 8, 1, Ptr(s, arr), Ptr(s, sv))
    block = img.put(s, Ptr(s, alert) if with_alert else u32(0), Ptr(s, msg), Ptr(s, data), Ptr(s, err), Ptr(s, text),
                    Ptr(s, pid))
    return block


def report_entry_seeds():
    seeds = {}

    img = Image()
    s = img.segment()
    text = img.put(s, b"probe\0")
    px = img.put(s, b"PXDISK01.SYS\0")
    block = img.put(s, u32(0), u32(0), u32(0), u32(0), Ptr(s, text), Ptr(s, px))
    status = img.put(s, b"\xee" * 4)
    seeds["minimal"] = img.encode() + u16(1) + u32(0x12AB) + pointer(s, block) + pointer(s, status) + u16(50000)

    for name, eye in (("full_ga", b"GA"), ("full_in", b"IN"), ("full_ap", b"AP"), ("bad_alert", b"GB")):
        img = Image()
        s = img.segment(0x3FFF)
        block = full_probe(img, s, eye)
        status = img.put(s, b"\xee" * 4)
        seeds[name] = img.encode() + u16(1) + u32(7) + pointer(s, block) + pointer(s, status) + u16(50000)

    # Item data across the 64 KB boundary of a huge object, and a short read buffer.
    img = Image()
    s = img.segment(0x0FFF)
    h = img.segment(0x00FF, flags=0x60)  # a huge object; its data ends at the first segment's end
    img.segs[h][2] += b"crossing the 64K"
    text = img.put(s, b"huge\0")
    px = img.put(s, b"PX\0")
    data = img.put(s, b"DSR", u32(0), u16(1), 0, u32(0), 0, Ptr(h, 0xFFF0), u32(40))
    block = img.put(s, u32(0), u32(0), Ptr(s, data), u32(0), Ptr(s, text), Ptr(s, px))
    status = img.put(s, b"\xee" * 4)
    seeds["huge_item"] = img.encode() + u16(1) + u32(1) + pointer(s, block) + pointer(s, status) + u16(20)

    # Pointers into segments that do not read: execute-only, system, DPL below RPL.
    img = Image()
    s = img.segment()
    x = img.segment(0x00FF, flags=0x03)
    sy = img.segment(0x00FF, flags=0x04)
    img.put(x, b"PXhidden\0")
    img.put(sy, b"MGhidden")
    block = img.put(s, u32(0), Ptr(sy, 0), u32(0), u32(0), Ptr(x, 0), Ptr(x, 0))
    status = img.put(s, b"\xee" * 4)
    seeds["unreadable"] = img.encode() + u16(1) + u32(2) + pointer(s, block) + pointer(s, status) + u16(50000)

    # The empty alert block, and a long-form product identification cut by its segment.
    img = Image()
    s = img.segment()
    cut = img.segment(0x001F, flags=0x40)
    img.put(cut, b"PIQORDD")
    text = img.put(s, b"empty alert\0")
    empty = img.put(s, b"GA" + b"\0" * 23)
    block = img.put(s, Ptr(s, empty), u32(0), u32(0), u32(0), Ptr(s, text), Ptr(cut, 0x20 - 7))
    status = img.put(s, b"\xee" * 4)
    seeds["empty_alert_short_pi"] = img.encode() + u16(1) + u32(3) + pointer(s, block) + pointer(s, status) + u16(50000)

    img = Image()
    s = img.segment(0x000F, flags=0x01)  # read-only: the status cannot be written
    block = img.put(s, b"\0" * 8)
    seeds["function_3_readonly_status"] = img.encode() + u16(3) + u32(0) + pointer(s, 0) + pointer(s, 8) + u16(0)
    return seeds


def build_alert_seeds():
    seeds = {}
    for name, eye in (("ga", b"GA"), ("in", b"IN"), ("ap", b"AP")):
        img = Image()
        s = img.segment(0x3FFF)
        full_probe(img, s, eye)
        # The alert block is the last thing full_probe placed before the probe block.
        data = img.segs[s][2]
        at = data.rfind(eye + b"\x01\x55\x55")
        seeds[name] = img.encode() + pointer(s, at)
    img = Image()
    s = img.segment(0x0017)  # 24 bytes: one too few for a header
    img.put(s, b"GA" + b"\0" * 22)
    seeds["short"] = img.encode() + pointer(s, 0)
    return seeds


def report_entry_findings():
    """Inputs the fuzzers found, in readable form: each replays from the seeds in every
    later run, so that the fault it found cannot come back unseen."""
    findings = {}

    # A data item whose pointer names the driver's own data segment (0x0028 on the
    # stand-in as the targets boot it: kernel code, information segments, the calling
    # thread's stack, then the driver's data), 0x2600 bytes from just below the record
    # buffer: the data section copies it into the record from memory that overlaps
    # the place where the entry goes.
    img = Image()
    s = img.segment()
    text = img.put(s, b"own data\0")
    px = img.put(s, b"PXQORDD\0")
    data = img.put(s, b"DSR", u32(0), u16(1), 0, u32(0), 0, struct.pack("<HH", 0x00FF, 0x0028), u32(0x2600))
    block = img.put(s, u32(0), u32(0), Ptr(s, data), u32(0), Ptr(s, text), Ptr(s, px))
    status = img.put(s, b"\xee" * 4)
    findings["data_item_in_own_data_segment"] = (img.encode() + u16(1) + u32(4) + pointer(s, block) +
                                                 pointer(s, status) + u16(50000))

    # A SubmitStatus in the driver's own data segment, over the record's length word
    # (offset 0x100): the refusal of function code 2 writes 0 and 5 there, and the record
    # that was delivered last claims 0x0500 bytes.
    img = Image()
    img.segment(0x000F)
    findings["status_over_own_record_length"] = (img.encode() + u16(2) + u32(0) + pointer(0xFF, 0) +
                                                 struct.pack("<BHH", 0xFE, 0x00FF, 0x0028) + u16(0))

    # A SubmitStatus in the driver's own data segment, over the handoff words (offset
    # 0x37: the high byte of deliveryState and the reader's event): the accepted call's
    # first answer overwrites the event the waiting reader sleeps on, and the wake-up goes
    # to another event; the reader sleeps on with a record ready.
    img = Image()
    s = img.segment()
    text = img.put(s, b"probe\0")
    px = img.put(s, b"PXQORDD\0")
    block = img.put(s, u32(0), u32(0), u32(0), u32(0), Ptr(s, text), Ptr(s, px))
    findings["status_over_own_handoff_words"] = (img.encode() + u16(1) + u32(1) + pointer(s, block) +
                                                 struct.pack("<BHH", 0xFE, 0x0037, 0x0028) + u16(50000))
    return findings


def write(target, seeds, kind="seeds"):
    folder = os.path.join(HERE, kind, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write("fuzz_report_entry", report_entry_seeds())
write("fuzz_report_entry", report_entry_findings())
write("fuzz_build_alert", build_alert_seeds())
