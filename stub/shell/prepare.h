// Start-up's preparation of an extraction session.
#pragma once

// In this order: the record signatures and the CRC-32 table; the program
// image opened as the archive file; its CRC checked when the configuration
// block records one; the spanned and EXE-volumes flags taken into the
// session; the stream buffers and the message catalogue; disk 1 of a spanned
// set; the payload header; and, unless the set is spanned or no offset is
// recorded, the end record. Needs the program's own path and the
// configuration block. Every failure shows one error box and raises the
// abort, so the caller arms the start-up guard first.
void PrepareSession();
