#!/usr/bin/env python3
"""Shows a fuzz input of fuzz_report_entry or fuzz_build_alert (the caller image of
caller_image.h) in readable form: each segment with its flags, limit and data, each
fixup, and the call. A crash the fuzzers found is read with this before it becomes a
seed (docs/reliability.md, "A crash the fuzzers found").

    fuzz/describe_input.py [--target fuzz_report_entry|fuzz_build_alert] FILE

The machine's selectors are not in the input: segment i is named here "seg i"; a fixup
writes that segment's selector into another's bytes."""
import argparse

ACCESS = ["data", "readonly", "code", "execonly", "system", "system", "system", "system"]


class Input:
    """Reads as the targets read: little-endian, and 0 past the end."""

    def __init__(self, data):
        self.data, self.at = data, 0

    def u8(self):
        if self.at < len(self.data):
            self.at += 1
            return self.data[self.at - 1]
        return 0

    def u16(self):
        return self.u8() | self.u8() << 8

    def u32(self):
        return self.u16() | self.u16() << 16

    def take(self, n):
        b = self.data[self.at:self.at + n]
        self.at += len(b)
        return b


def hexdump(data, indent="      "):
    lines = []
    for i in range(0, len(data), 16):
        chunk = data[i:i + 16]
        text = "".join(chr(c) if 32 <= c < 127 else "." for c in chunk)
        lines.append(f"{indent}{i:04x}  {chunk.hex(' '):<47}  {text}")
    return "\n".join(lines)


def pointer(inp, named):
    which = inp.u8()
    offset = inp.u16()
    if which < named:
        return f"seg {which}:{offset:04x}"
    if which == 0xFF:
        return "null"
    return f"{inp.u16():04x}:{offset:04x} (a raw selector)"


def describe(data, target):
    inp = Input(data)
    count = inp.u8() % 8 + 1
    out = [f"{len(data)} bytes, {count} segment(s) described"]
    named = 0
    for i in range(count):
        flags = inp.u8()
        limit = inp.u16()
        size = limit + 1
        huge = bool(flags & 0x20)
        first_size = 65536 if huge else size
        n = inp.u16()
        payload = inp.take(min(n, first_size))
        where = "ending at the limit" if flags & 0x40 else "from offset 0"
        kind = f"huge object of 2 segments, the second {size} bytes" if huge else f"{size} bytes"
        out.append(f"  seg {i}: {ACCESS[flags & 7]}, DPL {(flags >> 3) & 3}, {kind}; "
                   f"{len(payload)} bytes of data {where}")
        if payload:
            out.append(hexdump(payload))
        named += 1
    fixups = inp.u8() % 33
    for _ in range(fixups):
        seg, offset, target_seg = inp.u8(), inp.u16(), inp.u8()
        out.append(f"  fixup: seg {seg % named} +{offset:04x} <- selector of seg {target_seg % named}")
    if target == "fuzz_build_alert":
        out.append(f"  alert block: {pointer(inp, named)}")
    else:
        function = inp.u16()
        number = inp.u32()
        probe = pointer(inp, named)
        status = pointer(inp, named)
        count = inp.u16()
        out.append(f"  call: function {function}, number 0x{number:08x}, probe block {probe}, status {status}")
        out.append(f"  read count: {count}")
    if inp.at < len(data):
        out.append(f"  ({len(data) - inp.at} bytes left over)")
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", default="fuzz_report_entry", choices=["fuzz_report_entry", "fuzz_build_alert"])
    parser.add_argument("file")
    args = parser.parse_args()
    with open(args.file, "rb") as f:
        print(describe(f.read(), args.target))


if __name__ == "__main__":
    main()
