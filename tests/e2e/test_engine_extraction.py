"""The extraction engine, run natively by sfxengine, on self-extracting files
made by mksfx from archives that real tools wrote; Info-ZIP unzip on the
same archives is the oracle."""

import io
import struct
import unittest
import zipfile

from sfxtest import (ScratchFolderTest, engine_extract, file_entry_count, info_zip,
                     info_zip_to_pipe, make_source_tree, make_stub, mixed_bytes,
                     python_zipfile, run, seven_zip, tree_snapshot, unzip_extract,
                     write_zip)
from stub_image import patched, stub_with_archive

ARCHIVE_MAKERS = [
    ("Info-ZIP, deflated", info_zip()),
    ("Info-ZIP, stored", info_zip("-0")),
    ("Info-ZIP, ZIP64 headers", info_zip("-fz")),
    ("Info-ZIP to a pipe, data descriptors", info_zip_to_pipe),
    ("Python zipfile, stored", python_zipfile(zipfile.ZIP_STORED)),
    ("Python zipfile, deflated", python_zipfile(zipfile.ZIP_DEFLATED)),
    ("7-Zip, deflated", seven_zip()),
    ("7-Zip, stored", seven_zip("-mm=Copy")),
]


class ExtractsLikeUnzip(ScratchFolderTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = make_source_tree(cls.work / "source")

    def test_same_files_bytes_and_times_as_unzip(self):
        for what, make_archive in ARCHIVE_MAKERS:
            with self.subTest(what):
                case = self.case_folder(what)
                archive = case / "archive.zip"
                make_archive(self.source, archive)
                image = make_stub(archive, case / "out.exe")

                result = engine_extract(image, case / "engine")
                self.assertEqual(
                    (result.returncode, result.stdout),
                    (0, f"{file_entry_count(archive)} file(s) unzipped successfully\n"),
                    result.stderr)
                unzip_extract(archive, case / "unzip")
                expected = tree_snapshot(case / "unzip")
                self.assertEqual(expected.keys(), tree_snapshot(self.source).keys())
                self.assertEqual(tree_snapshot(case / "engine"), expected)

                # The image is still a ZIP file to other tools.
                run(["unzip", "-tq", str(image)])
                run(["7zz", "t", "-bso0", "-bsp0", str(image)])


# --- damaged images ------------------------------------------------------------

DEFLATED = "docs/deflated.txt"
STORED = "stored.bin"
LAST = "last.txt"
INTACT_ENTRIES = [
    (DEFLATED, mixed_bytes(20000, 11), zipfile.ZIP_DEFLATED),
    (STORED, mixed_bytes(5000, 12), zipfile.ZIP_STORED),
    (LAST, b"last\n", zipfile.ZIP_DEFLATED),
]


def data_start(image, info):
    name_length, extra_length = struct.unpack_from("<HH", image, info.header_offset + 26)
    return info.header_offset + 30 + name_length + extra_length


def entry(image, name):
    # The builder keeps the archive's offsets right from the file's start.
    with zipfile.ZipFile(io.BytesIO(image)) as zf:
        return zf.getinfo(name)


def flip_byte_in_data(name):
    def change(image):
        info = entry(image, name)
        at = data_start(image, info) + info.compress_size // 2
        return patched(image, at, bytes([image[at] ^ 0x5A]))
    return change


def cut_archive_in_half(image):
    archive_start = entry(image, DEFLATED).header_offset
    return image[:(archive_start + len(image)) // 2]


def flip_last_byte_before_archive(image):
    at = entry(image, DEFLATED).header_offset - 1
    return patched(image, at, bytes([image[at] ^ 0x01]))


def break_signature_of(name):
    return lambda image: patched(image, entry(image, name).header_offset, b"PK\x09\x09")


def set_method_of(name, method):
    return lambda image: patched(image, entry(image, name).header_offset + 8,
                                 struct.pack("<H", method))


LONG_NAME = "n" * 197 + ".txt"  # 201 bytes: one more than the program takes

# what, entries of the archive, change to the image, texts the box must show
DAMAGE_CASES = [
    ("image cut inside the archive", INTACT_ENTRIES, cut_archive_in_half,
     ["Zip file is damaged, truncated"]),
    ("end record cut short", INTACT_ENTRIES, lambda image: image[:-4],
     ["Error reading", "<7>"]),
    # The stream no longer decodes to the stated size: damage found before the CRC.
    ("byte flipped in deflated data", INTACT_ENTRIES, flip_byte_in_data(DEFLATED),
     ["ZIP damaged: file ", "deflated.txt", "do not end where"]),
    ("byte flipped in stored data", INTACT_ENTRIES, flip_byte_in_data(STORED),
     ["Bad CRC", STORED]),
    ("byte flipped before the archive", INTACT_ENTRIES, flip_last_byte_before_archive,
     ["header corrupt"]),
    ("local header signature damaged", INTACT_ENTRIES, break_signature_of(STORED),
     ["Invalid ZIP header"]),
    ("unknown compression method", INTACT_ENTRIES, set_method_of(STORED, 12),
     ["Unsupported compression method"]),
    ("name longer than 200 bytes", [(LONG_NAME, b"x", zipfile.ZIP_STORED)], None,
     ["filenames longer than are allowed"]),
    ("name leaving the destination", [("../escape.txt", b"x", zipfile.ZIP_STORED)], None,
     ["escape.txt"]),
]


class ReportsDamage(ScratchFolderTest):

    def test_damaged_images_end_the_run_with_the_message(self):
        for what, entries, change, texts in DAMAGE_CASES:
            with self.subTest(what):
                case = self.case_folder(what)
                write_zip(case / "archive.zip", entries)
                # mksfx refuses the unsafe names: the archive is put in as it is.
                image = stub_with_archive(case / "archive.zip", case / "out.exe")
                if change:
                    image.write_bytes(change(image.read_bytes()))

                result = engine_extract(image, case / "out")
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                for text in texts:
                    self.assertIn(text, result.stdout)
                self.assertNotIn("unzipped successfully", result.stdout)
                # Nothing is written beside the destination folder.
                self.assertLessEqual({p.name for p in case.iterdir()},
                                     {"archive.zip", "out.exe", "out"})


if __name__ == "__main__":
    unittest.main()
