// Spanned sets: one self-extracting program and its archive cut into volume
// files, one per floppy disk. Each disk is a folder diskN under the output
// folder; the label each disk must carry ("PKBACK# 001" ...) is listed in
// LABELS.TXT beside them. Central records and the end record give disk
// numbers and offsets per volume, the way ZIP spanning does, so the volumes
// (renamed NAME.z01 ... NAME.zip) form a set that zip and unzip can join.
#pragma once

#include <string>
#include <vector>

#include "builder/make_sfx.h"
#include "builder/span_size.h"

struct SpanOptions {
  bool enabled = false;  // --span given
  DiskSize disk{0, 1};
  bool exeVolumes = true;  // NAME.EXE on every disk, disk 1 the program;
                            // else NAME.EXE alone on disk 1 and NAME.ZIP
                            // volumes on all disks
};

struct DiskFolder {
  std::string folder;  // under the output folder: disk1, disk2, ...
  std::string label;   // PKBACK# 001, ...
  std::vector<std::string> files;
};

// The label of disk `number` (counting from 1).
std::string DiskLabel(unsigned number);

// Writes the set for `request` (its output path names the folder, or the
// program inside it as FOLDER/NAME.EXE; NAME is SETUP otherwise; the input
// is a ZIP archive, the last part of a split set, or a folder) and returns
// its disks. Nothing is written unless the whole set can be: the set is made
// in a temporary folder and moved into place, and names already present in
// the output folder are refused. Throws BuildError.
std::vector<DiskFolder> MakeSpannedSet(const BuildRequest& request,
                                       const SpanOptions& span);
