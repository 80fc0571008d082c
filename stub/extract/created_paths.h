// The files and folders a run created, kept only when asked for (the
// installer mode), so that exactly those can be removed afterwards and
// nothing else: a file another program wrote among them stays, and so does
// its folder.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// The record: entries one after another, a kind byte, the path and its NUL.
// Room for a few thousand paths below the TEMP folder; the builder warns of
// archives that need more.
const uint32_t kCreatedRecordSize = 256 * 1024;

// Starts keeping the record: one block of fixed size, allocated once. False
// when there is no memory for it; nothing is recorded then.
bool StartRecordingCreated();
// Records a path the run has just created (a file, or a folder with its
// fingerprint, platform.h), in the run's encoding of names. Nothing while no
// record is kept; once the block is full, further paths are not recorded.
void RecordCreated(const char* path, bool folder, uint32_t fingerprint);
// The file just recorded is written whole or in part and about to be
// closed: its fingerprint, taken from the open file.
void NoteFileWritten(FileHandle file);
// Removes the recorded files, then the recorded folders deepest first (a
// folder that still holds anything stays), and forgets them. Only what is
// still what the run made goes (RemoveIfUnchanged): a file written anew in
// its place stays, and so does a folder replaced by a link, whose path is
// copied to changed (size bytes; empty when none). False when some paths
// could not be recorded: those stay.
bool RemoveCreated(char* changed, int size);
