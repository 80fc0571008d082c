#include "builder/span_writer.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "builder/archive_check.h"
#include "builder/archive_input.h"
#include "builder/archive_read.h"
#include "builder/build_error.h"
#include "builder/host_os.h"
#include "builder/payload_header_writer.h"
#include "builder/sfx_image.h"
#include "builder/split_join.h"
#include "builder/aes_encrypt.h"
#include "builder/temporary_file.h"
#include "builder/traditional_encrypt.h"
#include "builder/zip_shift.h"

namespace fs = std::filesystem;

namespace {

// Three digits fill the eleven characters of a FAT volume label.
const unsigned kMaxDisks = 999;

struct LocalEntry {
  uint64_t offset;  // of its local header, in the source bytes
  uint32_t compressed;
  uint16_t flags;
  std::string name;
};

// The entries in file order, read from the central records at `records`.
std::vector<LocalEntry> ListEntries(const std::string& bytes,
                                    const std::vector<uint64_t>& records,
                                    uint64_t shift) {
  std::vector<LocalEntry> entries;
  for (uint64_t at : records) {
    entries.push_back({Get32(bytes, at + kCentralLocalOffset) + shift,
                       Get32(bytes, at + kCentralCompressedSize),
                       Get16(bytes, at + kCentralFlags),
                       bytes.substr(at + kCentralHeaderSize,
                                    Get16(bytes, at + kCentralNameSize))});
  }
  std::sort(entries.begin(), entries.end(),
            [](const LocalEntry& a, const LocalEntry& b) {
              return a.offset < b.offset;
            });
  return entries;
}

// The local header with its name and extra field.
uint64_t LocalHeaderSize(const std::string& bytes, const LocalEntry& entry) {
  if (entry.offset + kLocalHeaderSize > bytes.size() ||
      Get32(bytes, entry.offset) != kLocalHeaderSignature) {
    throw BuildError(
        "the archive has no local header where the central "
        "directory puts " +
        Quoted(entry.name));
  }
  return kLocalHeaderSize + Get16(bytes, entry.offset + kLocalNameSize) +
         Get16(bytes, entry.offset + kLocalExtraSize);
}

// The reader takes the header and, for an encrypted entry, the encryption
// header from one volume; only the data after them may go on to the next.
void AddEntryBlocks(const std::string& bytes, const LocalEntry& entry,
                    uint64_t next, std::vector<SpanBlock>* blocks) {
  uint64_t header = LocalHeaderSize(bytes, entry);
  uint16_t extraSize = Get16(bytes, entry.offset + kLocalExtraSize);
  std::string extra = bytes.substr(entry.offset + header - extraSize, extraSize);
  uint64_t encryption =
      entry.flags & 1
          ? std::min<uint64_t>(entry.compressed,
                               EncryptionHeaderBytes(Get16(bytes, entry.offset + kLocalMethod), extra))
          : 0;
  uint64_t head = header + encryption;
  uint64_t data = entry.compressed - encryption;
  uint64_t end = entry.offset + head + data;
  if (end > next) {
    throw BuildError("the archive's entry " + Quoted(entry.name) +
                     " overlaps what follows it");
  }
  // What lies between the data and the next record: the data descriptor.
  uint64_t trailer = next - end;
  std::string what = "the local header of " + Quoted(entry.name);
  if (data == 0) {
    blocks->push_back({head + trailer, false, false, what});
    return;
  }
  blocks->push_back({head, false, false, what});
  blocks->push_back({data, true, false, "the data of " + Quoted(entry.name)});
  if (trailer > 0) {
    blocks->push_back(
        {trailer, false, true, "the data descriptor of " + Quoted(entry.name)});
  }
}

// The source's position of every central record, each checked to lie inside
// the directory.
std::vector<uint64_t> FindCentralRecords(const std::string& bytes,
                                         uint64_t directory,
                                         uint64_t endRecord) {
  std::vector<uint64_t> records = CentralRecordStarts(
      bytes.substr(directory, endRecord - directory), endRecord - directory,
      Get16(bytes, endRecord + kEndEntries));
  for (uint64_t& at : records) at += directory;
  return records;
}

struct Place {
  uint16_t disk;    // counting from 0
  uint32_t offset;  // in that volume's file
};

Place Locate(const std::vector<uint64_t>& cuts, uint64_t at,
             uint64_t firstBase) {
  size_t disk = std::upper_bound(cuts.begin(), cuts.end(), at) - cuts.begin();
  uint64_t start = disk == 0 ? 0 : cuts[disk - 1];
  uint64_t base = disk == 0 ? firstBase : 0;
  return {static_cast<uint16_t>(disk),
          static_cast<uint32_t>(at - start + base)};
}

}  // namespace

std::string DiskLabel(unsigned number) {
  char label[16];
  snprintf(label, sizeof label, "PKBACK# %03u", number);
  return label;
}

SpanSource PrepareSpanSource(const std::string& archive) {
  std::istringstream in(archive);
  ShiftedArchive shifted = ShiftArchive(in, 0);
  std::ostringstream out;
  CopyShiftedArchive(in, shifted, out);
  std::string zip = out.str();

  // The spanning signature goes first; Info-ZIP's marker of a one-disk split
  // archive takes exactly its place.
  uint64_t lead = zip.compare(0, 4, kOneDiskSplitMarker) == 0 ? 4 : 0;
  SpanSource source;
  source.bytes = kSpanningSignature + zip.substr(lead);
  source.shift = 4 - lead;
  source.directory = shifted.directoryOffset + source.shift;
  source.endRecord = shifted.endRecordOffset + source.shift;
  source.totalUncompressed = shifted.totalUncompressed;
  source.centralRecords =
      FindCentralRecords(source.bytes, source.directory, source.endRecord);

  std::vector<LocalEntry> entries =
      ListEntries(source.bytes, source.centralRecords, source.shift);
  source.blocks.push_back({4, false, false, "the spanning signature"});
  uint64_t first = entries.empty() ? source.directory : entries[0].offset;
  if (first > 4) {
    source.blocks.push_back(
        {first - 4, false, false, "the bytes before the first entry"});
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    uint64_t next =
        i + 1 < entries.size() ? entries[i + 1].offset : source.directory;
    AddEntryBlocks(source.bytes, entries[i], next, &source.blocks);
  }
  for (size_t i = 0; i < source.centralRecords.size(); ++i) {
    uint64_t at = source.centralRecords[i];
    uint64_t next = i + 1 < source.centralRecords.size()
                        ? source.centralRecords[i + 1]
                        : source.endRecord;
    std::string name = source.bytes.substr(
        at + kCentralHeaderSize, Get16(source.bytes, at + kCentralNameSize));
    source.blocks.push_back(
        {next - at, false, false, "the central record of " + Quoted(name)});
  }
  source.blocks.push_back(
      {kFixedEndRecordSize +
           Get16(source.bytes, source.endRecord + kEndCommentSize),
       false, false, "the end record with its comment"});
  return source;
}

std::vector<std::string> CutIntoVolumes(SpanSource source,
                                        const VolumeRoom& room,
                                        uint64_t firstBase) {
  std::vector<uint64_t> cuts = PlanVolumeCuts(source.blocks, room);
  if (cuts.size() + 1 > kMaxDisks) {
    throw BuildError("the set would take " + std::to_string(cuts.size() + 1) +
                     " disks; disk labels number at most " +
                     std::to_string(kMaxDisks));
  }
  std::string& bytes = source.bytes;
  uint16_t last = static_cast<uint16_t>(cuts.size());
  uint16_t recordsOnLast = 0;
  for (uint64_t at : source.centralRecords) {
    Place local =
        Locate(cuts, Get32(bytes, at + kCentralLocalOffset) + source.shift,
               firstBase);
    Put16(bytes, at + kCentralDiskStart, local.disk);
    Put32(bytes, at + kCentralLocalOffset, local.offset);
    if (Locate(cuts, at, firstBase).disk == last) ++recordsOnLast;
  }
  Place directory = Locate(cuts, source.directory, firstBase);
  Put16(bytes, source.endRecord + kEndDisk, last);
  Put16(bytes, source.endRecord + kEndDirectoryDisk, directory.disk);
  Put16(bytes, source.endRecord + kEndDiskEntries, recordsOnLast);
  Put32(bytes, source.endRecord + kEndDirectoryOffset, directory.offset);

  std::vector<std::string> volumes;
  uint64_t start = 0;
  cuts.push_back(bytes.size());
  for (uint64_t cut : cuts) {
    volumes.push_back(bytes.substr(start, cut - start));
    start = cut;
  }
  return volumes;
}

namespace {

struct SetPlace {
  fs::path folder;
  std::string name;  // of the volume files, without extension
};

// FOLDER/NAME.EXE names the program; anything else is the folder.
SetPlace PlaceOfSet(const std::string& output) {
  fs::path path = PathOf(output);
  std::string extension = TextOf(path.extension());
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".exe") return {path, "SETUP"};
  fs::path folder = path.parent_path();
  return {folder.empty() ? fs::path(".") : folder, TextOf(path.stem())};
}

void WriteBytes(const fs::path& path, const std::string& first,
                const std::string& second = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(first.data(), static_cast<std::streamsize>(first.size()));
  out.write(second.data(), static_cast<std::streamsize>(second.size()));
  out.close();
  if (!out) throw SystemError(TextOf(path), "cannot write the file");
}

std::vector<DiskFolder> WriteDisks(const fs::path& folder,
                                   const std::string& name,
                                   const std::string& program,
                                   const std::vector<std::string>& volumes,
                                   bool exeVolumes) {
  std::vector<DiskFolder> disks;
  std::string labels;
  for (size_t i = 0; i < volumes.size(); ++i) {
    DiskFolder disk{"disk" + std::to_string(i + 1), DiskLabel(i + 1), {}};
    fs::path path = folder / PathOf(disk.folder);
    fs::create_directory(path);
    std::string volume = name + (exeVolumes ? ".EXE" : ".ZIP");
    if (i == 0 && exeVolumes) {
      WriteBytes(path / PathOf(volume), program, volumes[i]);
    } else {
      if (i == 0) {
        disk.files.push_back(name + ".EXE");
        WriteBytes(path / PathOf(disk.files.back()), program);
      }
      WriteBytes(path / PathOf(volume), volumes[i]);
    }
    disk.files.push_back(volume);
    labels += disk.folder + "\t" + disk.label + "\n";
    disks.push_back(disk);
  }
  WriteBytes(folder / "LABELS.TXT", labels);
  return disks;
}

// Refuses to replace anything that the set would put in `folder`.
void CheckFreeNames(const fs::path& folder, size_t disks) {
  std::vector<std::string> names = {"LABELS.TXT"};
  for (size_t i = 1; i <= disks; ++i)
    names.push_back("disk" + std::to_string(i));
  for (const std::string& name : names) {
    std::error_code error;
    if (fs::exists(folder / PathOf(name), error)) {
      throw BuildError(TextOf(folder / PathOf(name)) +
                       " already exists; remove it or choose another folder");
    }
  }
}

// Writes the disks in a temporary folder inside the output folder and moves
// them up once all are there.
std::vector<DiskFolder> InstallSet(const SetPlace& place,
                                   const std::string& program,
                                   const std::vector<std::string>& volumes,
                                   bool exeVolumes) {
  std::error_code error;
  if (fs::exists(place.folder, error) &&
      !fs::is_directory(place.folder, error)) {
    throw BuildError(TextOf(place.folder) + " exists and is not a folder");
  }
  CheckFreeNames(place.folder, volumes.size());
  bool madeFolder = fs::create_directories(place.folder, error);
  if (error) {
    throw BuildError(TextOf(place.folder) + ": cannot create the folder (" +
                     error.message() + ")");
  }
  TemporaryFile temporary(place.folder / ".mksfx-", "");
  try {
    fs::create_directory(temporary.path());
    std::vector<DiskFolder> disks =
        WriteDisks(temporary.path(), place.name, program, volumes, exeVolumes);
    for (const fs::directory_entry& entry :
         fs::directory_iterator(temporary.path())) {
      fs::rename(entry.path(), place.folder / entry.path().filename());
    }
    return disks;
  } catch (const std::exception& failure) {
    fs::remove_all(temporary.path(), error);
    if (madeFolder) fs::remove(place.folder, error);
    if (dynamic_cast<const BuildError*>(&failure)) throw;
    throw BuildError(TextOf(place.folder) + ": cannot write the set (" +
                     failure.what() + ")");
  }
}

}  // namespace

std::vector<DiskFolder> MakeSpannedSet(const BuildRequest& request,
                                       const SpanOptions& span) {
  std::string header = ComposePayloadHeader(request.texts);
  StubImage stub = ForFile(request.stubPath, [&] {
    return ParseStub(ReadWholeFile(request.stubPath));
  });
  std::error_code error;
  std::unique_ptr<ArchiveInput> folderZip;
  if (fs::is_directory(PathOf(request.archivePath), error) || request.encrypt) {
    folderZip = std::make_unique<ArchiveInput>(request);
  }
  SpanSource source = ForFile(request.archivePath, [&] {
    std::string archive = folderZip ? ReadWholeFile(folderZip->path())
                                    : ReadArchiveJoined(request.archivePath);
    std::istringstream in(archive);
    CheckArchive(in, {0, FindEndRecord(in, archive.size())},
                 LocalFields::kAsWritten, request.texts.defaultFolder);
    return PrepareSpanSource(archive);
  });

  ImageOptions options = request.options;
  options.flags |=
      SFX_SPANNED | (span.exeVolumes ? uint32_t{SFX_VOLUMES_EXE} : 0u);
  if (folderZip && folderZip->encrypted()) options.flags |= SFX_PASSWORD_PROMPT;
  // No end record lies in the program's file, and none is checked.
  std::string program =
      ComposeImagePrefix(stub, header, {0, source.totalUncompressed}, options);

  uint64_t capacity = span.disk.bytes / span.disk.cluster * span.disk.cluster;
  uint64_t programSpace = span.exeVolumes
                               ? program.size()
                               : SpaceOnDisk(program.size(), span.disk);
  if (programSpace >= capacity) {
    throw BuildError("the disks are too small: the program alone takes " +
                     std::to_string(programSpace) + " bytes of a disk's " +
                     std::to_string(capacity));
  }
  std::vector<std::string> volumes =
      CutIntoVolumes(std::move(source), {capacity - programSpace, capacity},
                     span.exeVolumes ? program.size() : 0);
  return InstallSet(PlaceOfSet(request.outputPath), program, volumes,
                    span.exeVolumes);
}
