// Rewriting an archive so that every name that is not plain ASCII is UTF-8
// with general-purpose bit 11 set, in the local and the central header (see
// name_encoding.h for how each name is read). Renaming changes header
// lengths, so every header, offset and the end record are written anew; the
// entries' data and descriptors are copied unchanged.
#pragma once

#include <istream>
#include <ostream>
#include <string>

// True when some name of `archive` is not plain ASCII and not yet marked
// UTF-8. Throws BuildError for anything ShiftArchive refuses.
bool HasNamesToNormalise(std::istream& archive);

// A hint for the publisher when names that will be read as code page 437
// look like double-byte text (see LooksDoubleByte), or "".
std::string DoubleByteNameHint(std::istream& archive);

// Writes the rewritten archive to `out`. Unicode Path fields are dropped from renamed
// entries (their CRC would no longer match), and renamed entries from an
// MS-DOS host are marked as from Windows NTFS, since Info-ZIP unzip reads
// MS-DOS names as OEM text whatever bit 11 says. Local headers of entries with
// a data descriptor get the central directory's CRC-32 and sizes. Throws
// BuildError naming an entry whose name cannot be decided or would be too
// long once in UTF-8, and for anything ShiftArchive refuses.
// Names from MS-DOS and Windows hosts are read in `codePage`.
void NormaliseArchiveNames(std::istream& archive, std::ostream& out,
                           unsigned codePage = 437);
