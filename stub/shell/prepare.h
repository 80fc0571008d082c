// Start-up: what the program prepares once before its first run.
#pragma once

// The record signatures, the CRC-32 table, the stream buffers and the
// message catalogue: what every run needs whatever the image. Header-corrupt
// error when a buffer cannot be had.
void PrepareProcess();

// The whole start-up, in this order: PrepareProcess; the program image opened
// as the archive file; its CRC checked when the configuration block records
// one; the spanned and EXE-volumes flags taken from the block; disk 1 of a
// spanned set; the payload header; and, unless the set is spanned or no
// offset is recorded, the end record. Needs the program's own path and the
// configuration block. Every failure shows one error box and raises the
// abort, so the caller arms the start-up guard first.
void PrepareSession();
