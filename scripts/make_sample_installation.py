#!/usr/bin/python3
"""Makes a small sample library installation for trying the program out.

    make_sample_installation.py FOLDER [--port N] [--host H] [--from ADDR]
                                       [--authenticate] [--title TEXT]
                                       [--backup yyyymmdd] [--version V]

FOLDER receives the installation's data folder layout:

    FOLDER/PELEDIT.INI         settings, section [MailSender]
    FOLDER/CAT.DBF             catalogue table  (dBASE III, a few records)
    FOLDER/COAUTH.DBF          co-author table  (dBASE III, a few records)
    FOLDER/PelUtil.exe         a minimal Windows program file whose version
                               resource says FileVersion V
    FOLDER/Backup/$Details.txt school title, backup stamp "yyyymmdd hh:mm"
    FOLDER/Backup/CAT.DBF      the backed-up copies the archive packs
    FOLDER/Backup/COAUTH.DBF

The files are made from scratch here: the tables are tiny but well-formed
dBASE III files, and PelUtil.exe is a PE32 image holding nothing but one
resource section with a VS_VERSIONINFO block, enough for a version reader.
Only the Python standard library is used.
"""

import argparse
import datetime
import os
import struct
import sys


# ---------------------------------------------------------------- dBASE III

def dbf_table(fields, records):
    """A dBASE III table. fields: (name, type 'C' or 'N', width); records:
    tuples of texts, padded (C left-aligned, N right-aligned) to the width."""
    today = datetime.date.today()
    header_size = 32 + 32 * len(fields) + 1
    record_size = 1 + sum(width for _, _, width in fields)
    out = bytearray(struct.pack("<BBBBIHH20x", 0x03, today.year - 1900, today.month, today.day,
                                len(records), header_size, record_size))
    for name, kind, width in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), width, 0)
    out += b"\x0d"
    for record in records:
        out += b" "  # not deleted
        for (name, kind, width), value in zip(fields, record):
            text = str(value).encode("cp1252")[:width]
            out += text.rjust(width) if kind == "N" else text.ljust(width)
    out += b"\x1a"
    return bytes(out)


def catalogue():
    fields = [("ITEMNO", "N", 6), ("TITLE", "C", 40), ("AUTHOR", "C", 30), ("CALLNO", "C", 12)]
    books = [
        ("The Wind in the Willows", "Grahame, Kenneth", "823 GRA"),
        ("Treasure Island", "Stevenson, Robert Louis", "823 STE"),
        ("Seven Little Australians", "Turner, Ethel", "A823 TUR"),
        ("The Magic Pudding", "Lindsay, Norman", "A823 LIN"),
        ("Storm Boy", "Thiele, Colin", "A823 THI"),
        ("Hating Alison Ashley", "Klein, Robin", "A823 KLE"),
        ("Playing Beatie Bow", "Park, Ruth", "A823 PAR"),
        ("Tomorrow, When the War Began", "Marsden, John", "A823 MAR"),
    ]
    # Repeat the shelf so the table is worth compressing.
    records = [(n + 1, *books[n % len(books)]) for n in range(400)]
    return dbf_table(fields, records)


def coauthors():
    fields = [("ITEMNO", "N", 6), ("COAUTHOR", "C", 30)]
    records = [(n * 3 + 1, name) for n, name in enumerate(
        ["Shepard, Ernest H.", "Wall, Dorothy", "Horder, Margaret", "Frazer, Claire"] * 20)]
    return dbf_table(fields, records)


# ------------------------------------------------------- PE version resource

def _utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def _pad4(data):
    return data + b"\0" * (-len(data) % 4)


def version_block(key, value=b"", value_length=0, text=False, children=()):
    """One version block: wLength, wValueLength, wType, key, padding, value,
    padding, children. wValueLength counts characters for text values."""
    body = _pad4(struct.pack("<HHH", 0, value_length, 1 if text else 0) + _utf16z(key))
    if value:
        body = _pad4(body + value)
    for child in children:
        body = _pad4(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def version_info(version):
    numbers = [int(part) for part in (version.split(".") + ["0"] * 4)[:4]]
    ms = numbers[0] << 16 | numbers[1]
    ls = numbers[2] << 16 | numbers[3]
    fixed = struct.pack("<13I", 0xFEEF04BD, 0x00010000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 1, 0, 0, 0)
    strings = [
        ("CompanyName", "Sample Library Software"),
        ("FileDescription", "Library utilities"),
        ("FileVersion", version),
        ("InternalName", "PelUtil"),
        ("OriginalFilename", "PelUtil.exe"),
        ("ProductName", "Sample library system"),
        ("ProductVersion", version),
    ]
    table = version_block("040904E4", children=[
        version_block(key, _utf16z(value), len(value) + 1, text=True) for key, value in strings])
    string_info = version_block("StringFileInfo", text=True, children=[table])
    var_info = version_block("VarFileInfo", text=True, children=[
        version_block("Translation", struct.pack("<HH", 0x0409, 0x04E4), 4)])
    return version_block("VS_VERSION_INFO", fixed, len(fixed), children=[string_info, var_info])


def resource_section(payload, section_rva):
    """A resource tree with one leaf: type 16 (version), id 1, language 0x0409."""
    def directory(entry_id, target):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack("<II", entry_id, target)
    # Layout: root dir (24) | name dir (24) | language dir (24) | data entry (16) | payload
    names_at, languages_at, entry_at, payload_at = 24, 48, 72, 88
    tree = directory(16, 0x80000000 | names_at)
    tree += directory(1, 0x80000000 | languages_at)
    tree += directory(0x0409, entry_at)
    tree += struct.pack("<IIII", section_rva + payload_at, len(payload), 0, 0)
    return tree + payload


def pe_program(version):
    """A PE32 image with one section, .rsrc, holding the version resource."""
    file_align, section_align, section_rva, raw_at = 0x200, 0x1000, 0x1000, 0x200
    rsrc = resource_section(version_info(version), section_rva)
    raw_size = len(rsrc) + (-len(rsrc) % file_align)

    dos = bytearray(64)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 64)
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x0102)
    directories = [(0, 0)] * 16
    directories[2] = (section_rva, len(rsrc))
    image_size = section_rva + ((len(rsrc) + section_align - 1) // section_align) * section_align
    optional = struct.pack("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
                           0x10B, 1, 0, 0, 0, 0, 0, 0, 0,  # magic, linker, sizes, entry, bases
                           0x400000, section_align, file_align,
                           4, 0, 1, 0, 4, 0, 0,  # OS, image, subsystem versions, win32 value
                           image_size, raw_at, 0, 2, 0,  # sizes, checksum, GUI subsystem, dll flags
                           0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += b"".join(struct.pack("<II", rva, size) for rva, size in directories)
    assert len(optional) == 224
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), section_rva, raw_size, raw_at,
                          0, 0, 0, 0, 0x40000040)
    headers = bytes(dos) + b"PE\0\0" + coff + optional + section
    return headers + b"\0" * (raw_at - len(headers)) + rsrc + b"\0" * (raw_size - len(rsrc))


# ----------------------------------------------------------------- the rest

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_installation(folder, host, port, sender, authenticate, title, backup, version):
    ini = ("[General]\r\nLibraryName={title}\r\n\r\n"
           "[MailSender]\r\nHost={host}\r\nPort={port}\r\nFrom={sender}\r\nAuthenticate={auth}\r\n"
           ).format(title=title, host=host, port=port, sender=sender, auth=1 if authenticate else 0)
    write(os.path.join(folder, "PELEDIT.INI"), ini.encode("cp1252"))
    cat, coauth = catalogue(), coauthors()
    for where in (folder, os.path.join(folder, "Backup")):
        write(os.path.join(where, "CAT.DBF"), cat)
        write(os.path.join(where, "COAUTH.DBF"), coauth)
    details = "{}\r\n{} {}\r\n".format(title, backup.strftime("%Y%m%d"), backup.strftime("%H:%M"))
    write(os.path.join(folder, "Backup", "$Details.txt"), details.encode("cp1252"))
    write(os.path.join(folder, "PelUtil.exe"), pe_program(version))


def main(argv):
    parser = argparse.ArgumentParser(description="Makes a sample library installation.")
    parser.add_argument("folder", help="the installation's data folder (created)")
    parser.add_argument("--host", default="127.0.0.1", help="SMTP host in PELEDIT.INI")
    parser.add_argument("--port", type=int, default=2525, help="SMTP port in PELEDIT.INI")
    parser.add_argument("--from", dest="sender", default="library@school.example.org",
                        help="sender address in PELEDIT.INI")
    parser.add_argument("--authenticate", action="store_true", help="ask for a mail login")
    parser.add_argument("--title", default="Sample Primary School Library", help="first line of $Details.txt")
    parser.add_argument("--backup", default=None, help="backup date yyyymmdd (default: today)")
    parser.add_argument("--version", default="5.2.0.7", help="FileVersion of PelUtil.exe")
    args = parser.parse_args(argv)
    now = datetime.datetime.now().replace(second=0, microsecond=0)
    backup = datetime.datetime.strptime(args.backup, "%Y%m%d").replace(hour=now.hour, minute=now.minute) \
        if args.backup else now
    make_installation(args.folder, args.host, args.port, args.sender, args.authenticate, args.title,
                      backup, args.version)
    print(args.folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
