"""Self-extracting files that mksfx builds from a folder, run under Wine:
the tree the stub writes is the tree unzip writes from the same file, for a
plain build, an encrypted one, names beyond ASCII, and a build signed with
osslsigncode after it was made."""

import os
import struct
import subprocess
import unittest
import zipfile
import zlib

from sfxtest import (BIN_DIR, file_digests, make_stub, mixed_bytes, run,
                     write_file)
from wine_driver import (CLOSE, FOLDER_FIELD, IDOK, MAIN_DIALOG, StubRun, UNZIP,
                         answer_box, enter_password, press, set_text, succeeded, wait_for,
                         WineStubCase, windows_path)

PASSWORD = "Pass word 7"
HEADER_CORRUPT = ("Tarvex Self-Extractor header corrupt.  Possible cause:  "
                  "bad disk or file transfer error")
LONG_NAME = "n" * 196 + ".txt"  # 200 bytes, the longest name the stub reads
UNICODE_NAMES = ["Grüße ░.txt", "données/çà.txt"]  # all in code page 437, ░ not in 1252


def make_publisher_folder(root):
    """Nested folders, empty files, an empty folder, a 200-byte name."""
    write_file(root / "readme.txt", b"Read me first.\r\n")
    write_file(root / "empty.txt", b"")
    write_file(root / "docs" / "guide.txt", mixed_bytes(40000, 5))
    write_file(root / "docs" / "deep" / "deeper" / "data.bin", mixed_bytes(70000, 6))
    write_file(root / "docs" / "deep" / "nothing.dat", b"")
    write_file(root / LONG_NAME, b"long name\n")
    (root / "empty folder").mkdir()
    return root


def raw_zip(entries):
    """A stored archive of (name bytes, host, extra, data) as tools on other
    systems write them: no bit 11, the host in "version made by"."""
    local, central = b"", b""
    for name, host, extra, data in entries:
        common = struct.pack("<HHHHHIIIHH", 10, 0, 0, 0x6000, 0x5821, zlib.crc32(data),
                             len(data), len(data), len(name), len(extra))
        central += (b"PK\1\2" + struct.pack("<H", host << 8 | 20) + common +
                    struct.pack("<HHHII", 0, 0, 0, 0, len(local)) + name + extra)
        local += b"PK\3\4" + common + name + extra + data
    return local + central + b"PK\5\6" + struct.pack(
        "<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(local), 0)


def unicode_path_field(header_name, utf8):
    return struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(header_name)) + utf8


class PublisherFolderCase(WineStubCase):
    """Builds from one publisher's folder, made once for the test class."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = make_publisher_folder(cls.work / "source")


class FolderBuilds(PublisherFolderCase):

    def unzip_tree(self, exe, dest, *options):
        run(["unzip", "-q", *options, str(exe), "-d", str(dest)])
        return file_digests(dest)

    def stub_tree(self, exe, dest):
        """Runs EXE unattended into DEST."""
        with StubRun(exe, "/auto", windows_path(dest)) as stub_run:
            stub_run.wait()
        self.assertEqual(stub_run.exit_code, 0)
        self.assertEqual(stub_run.boxes, [])
        return file_digests(dest)

    def stub_tree_with_password(self, exe, dest, password, files):
        """Unzips EXE into DEST from the main dialog, typing PASSWORD."""
        with StubRun(exe) as stub_run:
            wait_for(MAIN_DIALOG, stub_run)
            set_text(MAIN_DIALOG, FOLDER_FIELD, windows_path(dest))
            press(MAIN_DIALOG, UNZIP)
            enter_password(password, stub_run)
            self.assertEqual(answer_box(IDOK, stub_run), succeeded(files))
            press(MAIN_DIALOG, CLOSE)
            stub_run.wait()
        return file_digests(dest)

    def test_folder_build_extracts_like_unzip(self):
        case = self.case_folder("plain")
        exe = make_stub(self.source, case / "out.exe")
        run(["unzip", "-tq", str(exe)])
        run(["7zz", "t", "-bso0", str(exe)])
        expected = self.unzip_tree(exe, case / "unzip")
        self.assertEqual(expected, file_digests(self.source))
        self.assertIn("empty folder/", expected)
        self.assertEqual(self.stub_tree(exe, case / "stub"), expected)

    def test_encrypted_folder_build_extracts_with_the_password(self):
        # AES-256 by default, which Info-ZIP unzip cannot read: 7-Zip is the
        # oracle there.
        # Short case names: the folder holds a name of the greatest length.
        for name, options, method in (("aes", [], 99),
                                      ("zc", ["--encryption", "zipcrypto"], None)):
            with self.subTest(options=options):
                case = self.case_folder(name)
                write_file(case / "password", (PASSWORD + "\n").encode())
                exe = make_stub(self.source, case / "out.exe", "--encrypt",
                                "--password-file", str(case / "password"), *options)
                if method == 99:
                    run(["7zz", "x", "-bso0", "-p" + PASSWORD, "-o" + str(case / "unzip"),
                         str(exe)])
                    expected = file_digests(case / "unzip")
                else:
                    expected = self.unzip_tree(exe, case / "unzip", "-P", PASSWORD)
                self.assertEqual(expected, file_digests(self.source))
                with zipfile.ZipFile(exe) as archive:
                    files = [info for info in archive.infolist() if not info.is_dir()]
                    self.assertTrue(all(info.flag_bits & 1 for info in files))
                    self.assertTrue(all(info.compress_type == (method or info.compress_type)
                                        for info in files))
                count = sum(1 for name in expected if not name.endswith("/"))
                self.assertEqual(
                    self.stub_tree_with_password(exe, case / "stub", PASSWORD, count),
                    expected)

    def test_password_refused_on_the_command_line_alone(self):
        case = self.case_folder("no password")
        result = subprocess.run(
            [str(BIN_DIR / "mksfx"), "--encrypt",
             "-o", str(case / "out.exe"), str(self.source)],
            stdin=subprocess.DEVNULL, capture_output=True, text=True,
            start_new_session=True)  # no terminal to ask at
        self.assertEqual(result.returncode, 1)
        self.assertIn("needs a terminal", result.stderr)
        self.assertFalse((case / "out.exe").exists())


class NamesBeyondAscii(WineStubCase):
    """Names from a folder, from a code page 437 archive and from a Unicode
    Path archive all reach the stub as UTF-8 with bit 11, and the stub
    writes them whole on the NT family, as unzip does."""

    def inputs(self, case):
        folder = case / "folder"
        for name in UNICODE_NAMES:
            write_file(folder / name, name.encode())
        cp437 = case / "cp437.zip"
        cp437.write_bytes(raw_zip([(name.encode("cp437"), 0, b"", name.encode())
                                   for name in UNICODE_NAMES]))
        unicode_path = case / "unicode-path.zip"
        unicode_path.write_bytes(raw_zip([
            # Not UTF-8 and from a Unix host: only the field can tell.
            (name.encode("cp437"), 3,
             unicode_path_field(name.encode("cp437"), name.encode()), name.encode())
            for name in UNICODE_NAMES]))
        return {"folder": folder, "code page 437": cp437, "Unicode Path": unicode_path}

    def test_names_come_out_with_the_right_characters(self):
        case = self.case_folder("names")
        for what, source in self.inputs(case).items():
            with self.subTest(what):
                exe = make_stub(source, case / f"{what}.exe")
                with zipfile.ZipFile(exe) as archive:
                    files = [info for info in archive.infolist() if not info.is_dir()]
                    self.assertEqual(sorted(info.filename for info in files),
                                     sorted(UNICODE_NAMES))
                    self.assertTrue(all(info.flag_bits & 0x800 for info in files))
                dest = case / f"{what} unzip"
                run(["unzip", "-q", str(exe), "-d", str(dest)])
                unzipped = file_digests(dest)
                self.assertEqual({n for n in unzipped if not n.endswith("/")},
                                 set(UNICODE_NAMES))
                with StubRun(exe, "/auto", windows_path(case / f"{what} stub")) as stub_run:
                    stub_run.wait()
                self.assertEqual(file_digests(case / f"{what} stub"), unzipped)


class SignedBuilds(PublisherFolderCase):
    """A publisher signs the finished file with Authenticode. The signature
    changes two fields of the PE optional header (the checksum and the
    certificate table entry) and appends the certificate table after the
    archive's end record."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.key, cls.cert = cls.work / "key.pem", cls.work / "cert.pem"
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=Self-extractor test publisher",
             "-keyout", str(cls.key), "-out", str(cls.cert)])

    def signed(self, case, *options):
        exe = make_stub(self.source, case / "out.exe", *options)
        signed = case / "signed.exe"
        run(["osslsigncode", "sign", "-certs", str(self.cert), "-key", str(self.key),
             "-in", str(exe), "-out", str(signed)])
        verified = run(["osslsigncode", "verify", "-CAfile", str(self.cert),
                        str(signed)])
        self.assertIn("Succeeded", verified.stdout)
        self.assertGreater(signed.stat().st_size, exe.stat().st_size)
        run(["unzip", "-tq", str(signed)])
        return signed

    def test_signed_build_with_headers_outside_the_crc_extracts(self):
        case = self.case_folder("headers outside")
        signed = self.signed(case, "--crc-skip-headers")
        # The signature follows the end record, where the stub's walk ends.
        verdict = run([str(BIN_DIR / "mksfx"), "--verify", str(signed)])
        self.assertEqual(verdict.stdout, f"{signed}: valid\n")
        run(["unzip", "-q", str(signed), "-d", str(case / "unzip")])
        with StubRun(signed, "/auto", windows_path(case / "stub")) as stub_run:
            stub_run.wait()
        self.assertEqual(stub_run.boxes, [])
        self.assertEqual(file_digests(case / "stub"), file_digests(case / "unzip"))

    def test_signed_build_with_the_whole_image_in_the_crc_is_refused(self):
        # The CRC from offset 0 covers the two header fields that signing
        # changes, so such a file can be signed only when it was built with
        # --crc-skip-headers.
        case = self.case_folder("whole image")
        signed = self.signed(case)
        verdict = run([str(BIN_DIR / "mksfx"), "--verify", str(signed)], check=False)
        self.assertEqual(verdict.returncode, 1)
        self.assertIn("probably by signing it: build with --crc-skip-headers",
                      verdict.stdout)
        with StubRun(signed, "/auto", windows_path(case / "stub")) as stub_run:
            self.assertEqual(answer_box(IDOK, stub_run), HEADER_CORRUPT)
            stub_run.wait()
        self.assertFalse((case / "stub").exists())

    def test_sign_in_one_step(self):
        case = self.case_folder("one step")
        out = case / "out.exe"
        run([str(BIN_DIR / "mksfx"), "--sign", str(self.cert), "--key", str(self.key),
             "-o", str(out), str(self.source)])
        verified = run(["osslsigncode", "verify", "-CAfile", str(self.cert), str(out)])
        self.assertIn("Succeeded", verified.stdout)
        verdict = run([str(BIN_DIR / "mksfx"), "--verify", str(out)])
        self.assertEqual(verdict.stdout, f"{out}: valid\n")
        run(["unzip", "-q", str(out), "-d", str(case / "unzip")])
        with StubRun(out, "/auto", windows_path(case / "stub")) as stub_run:
            stub_run.wait()
        self.assertEqual(stub_run.boxes, [])
        self.assertEqual(file_digests(case / "stub"), file_digests(case / "unzip"))
        self.assertEqual(sorted(p.name for p in case.iterdir()), ["out.exe", "stub", "unzip"])

    def test_sign_refuses_without_its_tool_or_with_a_bad_certificate(self):
        case = self.case_folder("sign refused")
        garbage = case / "garbage.pem"
        garbage.write_text("not a certificate\n")
        no_tool = dict(os.environ, PATH=str(case))  # osslsigncode is nowhere on it
        cases = [  # certificate, environment, what the message says
            (self.cert, no_tool, "osslsigncode cannot be started"),
            (garbage, None, "signing failed"),
        ]
        for cert, env, message in cases:
            with self.subTest(message=message):
                made = subprocess.run(
                    [str(BIN_DIR / "mksfx"), "--sign", str(cert), "--key", str(self.key),
                     "-o", str(case / "out.exe"), str(self.source)],
                    capture_output=True, text=True, env=env)
                self.assertEqual(made.returncode, 1, made.stderr)
                self.assertIn(message, made.stderr)
                self.assertEqual(sorted(p.name for p in case.iterdir()), ["garbage.pem"])


if __name__ == "__main__":
    unittest.main()
