"""WinZip AES entries through the real stub under Wine: archives that 7-Zip
and the builder encrypted, opened with the password typed into the password
dialog, and an entry changed after it was made."""

import unittest

from sfxtest import file_digests, make_stub, mixed_bytes, run, write_file
from wine_driver import IDOK, StubRun, WineStubCase, answer_box, enter_password, windows_path

PASSWORD = "open sesame"


class AesEntries(WineStubCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.source = cls.work / "source"
        write_file(cls.source / "notes.txt", b"AES in counter mode\n" * 900)
        write_file(cls.source / "sub" / "random.bin", mixed_bytes(5000, 3))
        cls.password_file = cls.work / "password"
        cls.password_file.write_text(PASSWORD + "\n")

    def extract(self, exe, dest, failing=False):
        """Runs EXE /auto DEST and types the password: the error box's text
        when FAILING, else None once the run ended showing no box."""
        with StubRun(exe, "/auto", windows_path(dest)) as stub_run:
            enter_password(PASSWORD, stub_run)
            box = answer_box(IDOK, stub_run) if failing else None
            self.finish(stub_run)
        self.assertEqual(len(stub_run.boxes), 1 if failing else 0, stub_run.boxes)
        # An entry that fails its authentication code is a damaged archive.
        self.assertEqual(stub_run.exit_code, 2 if failing else 0)
        return box

    def builder_stub(self, case, *options):
        return make_stub(self.source, case / "out.exe", "--encrypt", "--password-file",
                         str(self.password_file), *options)

    def test_builder_output_passes_7zip_and_extracts(self):
        case = self.case_folder("builder")
        exe = self.builder_stub(case)
        run(["7zz", "t", "-p" + PASSWORD, str(exe)])
        self.extract(exe, case / "dest")
        self.assertEqual(file_digests(case / "dest"), file_digests(self.source))

    def test_7zip_archives_of_every_strength(self):
        for options in (["-mx0", "-mem=AES128"], ["-mx5", "-mem=AES192"],
                        ["-mx9", "-mem=AES256"]):
            with self.subTest(options=options):
                case = self.case_folder("7-Zip " + options[1])
                archive = case / "in.zip"
                run(["7zz", "a", "-tzip", "-p" + PASSWORD, *options, str(archive), "."],
                    cwd=self.source)
                exe = make_stub(archive, case / "out.exe", "--password-prompt")
                self.extract(exe, case / "dest")
                self.assertEqual(file_digests(case / "dest"), file_digests(self.source))

    def test_changed_entry_is_not_kept(self):
        """One bit of an entry's data flipped; and with its compressed size
        also raised past the file's end, so that the run ends with a read
        error before the code is reached: neither leaves the file."""
        cases = [("flipped", 0, "ZIP damaged: file "),
                 ("past the end", 1 << 24, "Error reading ")]
        for what, rise, message in cases:
            with self.subTest(what):
                case = self.case_folder(what)
                exe = self.builder_stub(case, "--no-crc")
                image = bytearray(exe.read_bytes())
                header = image.index(b"sub/random.bin") - 30
                name_size = int.from_bytes(image[header + 26:header + 28], "little")
                extra_size = int.from_bytes(image[header + 28:header + 30], "little")
                image[header + 30 + name_size + extra_size + 100] ^= 0x04
                size = int.from_bytes(image[header + 18:header + 22], "little") + rise
                image[header + 18:header + 22] = size.to_bytes(4, "little")
                exe.write_bytes(bytes(image))
                box = self.extract(exe, case / "dest", failing=True)
                self.assertTrue(box.startswith(message), box)
                self.assertFalse((case / "dest" / "sub" / "random.bin").exists())
                if not rise:
                    self.assertIn("random.bin failed its authentication check", box)
                    self.assertTrue((case / "dest" / "notes.txt").exists())

if __name__ == "__main__":
    unittest.main()
