#include "extract/walker.h"

#include <string.h>

#include "decode/crc32.h"
#include "decode/inflate.h"
#include "decode/winzip_aes.h"
#include "decode/zip_crypto.h"
#include "extract/created_paths.h"
#include "extract/file_times.h"
#include "extract/overwrite_question.h"
#include "extract/paths.h"
#include "extract/session.h"
#include "extract/session_end.h"
#include "extract/streams.h"
#include "extract/utf8_names.h"
#include "extract/volumes.h"
#include "extract/written_files.h"
#include "payload/catalogue.h"
#include "payload/config_block.h"
#include "platform/platform.h"
#include "base/abort.h"
#include "base/clear_secret.h"
#include "base/format_text.h"
#include "base/process_state.h"
#include "base/report.h"

// A fixed text: the catalogue's numbers are all taken.
static const char kPasswordDoesNotFit[] =
    "The password does not fit this file, which was encrypted with another one";

// What a short read of the next record reports.
static int SignatureReadError() {
  return g_process.spanned ? kReadErrorSignatureNextVolume : kReadErrorSignature;
}

// Moves forward; a position beyond the data shows up as a short read at the
// next record. A pass-over that cannot be made ends the run as a read beyond
// the data would, so that the walk always moves forward.
static void PassOver(uint64_t count) {
  if (!SkipArchive(count)) ReportReadError(SignatureReadError());
}

// An entry's data (or its descriptor) passed over. In a spanned set they may
// run on into the next volume, as they would when read: what this volume
// lacks is passed over from the next volume's offset 0, and a new volume
// with nothing on it ends them.
static void PassOverEntryBytes(uint64_t count) {
  const ProcessState& p = g_process;
  if (!p.spanned) {
    PassOver(count);
    return;
  }
  for (bool changed = false;; changed = true) {
    uint64_t moved;
    if (!SkipArchiveWithinFile(count, &moved)) ReportReadError(kReadErrorData);
    count -= moved;
    if (count == 0 || (changed && moved == 0)) return;
    RequestDisk((uint16_t)(g_process.currentDisk + 1), p.exeVolumes);
  }
}

// Reads a fixed-size record; a short read is the given read error.
static void ReadRecord(uint8_t* buffer, uint32_t size, int readError) {
  if (!ReadArchiveExactly(buffer, size)) ReportReadError(readError);
}

// Reads a record that must lie whole on one volume. In a spanned set a short
// read means the volume ended: the bytes are dropped and the whole record is
// read again from the start of the next volume. That volume must begin with
// the bytes dropped; otherwise the record was cut rather than repeated, and
// its rest, read as a record of its own, would pass over part of the archive.
static void ReadSpanningRecord(uint8_t* buffer, uint32_t size, int readError,
                               int nextVolumeReadError) {
  int32_t got = ReadArchive(buffer, size);
  if (got != kFileError && (uint32_t)got == size) return;
  if (!g_process.spanned) ReportReadError(readError);
  uint8_t dropped[kEntryHeaderSize];
  uint32_t droppedCount = got > 0 ? (uint32_t)got : 0;
  memcpy(dropped, buffer, droppedCount);
  RequestDisk((uint16_t)(g_process.currentDisk + 1), g_process.exeVolumes);
  ReadRecord(buffer, size, nextVolumeReadError);
  if (memcmp(buffer, dropped, droppedCount) != 0) ReportReadError(nextVolumeReadError);
}

// A stored name of up to 200 bytes into the session's entry name.
static void ReadStoredName(uint32_t length) {
  if (length > kMaxEntryNameLength)
    ReportFormattedMessage(kExitNameRefused, kMsgNameTooLong);
  ReadEntryName(length);
}

// ConfirmOverwrite may have created the file already.
static void CreateOutputFile() {
  ExtractionSession& s = g_session;
  CopyText(s.outputPath, s.targetPath, kTargetPathSize);
  if (!s.outputFile) {
    FileHandle file = CreateTruncated(s.targetPath);
    if (file == kFileError)
      ReportFormattedMessage(kExitWriteFailed, kMsgCannotCreateFile, s.outputPath);
    s.outputFile = file;
  }
  RecordCreated(s.targetPath, false, 0);
  RecordWrittenFile();
  s.removeUnproven = s.aesStrength;
}

// Chunk by chunk, each already decrypted in place.
static void CopyStoredData() {
  InputBuffer& input = g_session.input;
  while (input.count != 0 || RefillInput() != 0) {
    uint32_t count = input.count;
    input.count = 0;
    TakeOutputBytes(input.readPosition, count);
    input.readPosition += count;
  }
}

// True when the data end where the entry does; the method was checked
// before the file was created.
static bool DecodeEntryData() {
  ShowFileStatus();
  if (g_session.entry.method == kMethodStored) {
    CopyStoredData();
    return true;
  }
  return InflateEntryData() == 0 && RefillInput() == 0;
}

// A text of the catalogue followed by the entry's target path.
[[noreturn]] static void ReportNamingEntry(int exitCode, const char* text) {
  FormatText(g_process.messageBuffer, kMessageBufferSize, "%s: %s", text,
             g_session.targetPath);
  ReportError(exitCode, g_process.messageBuffer);
}

// Decided before anything is created: a method the program cannot decode,
// with data to decode, or method 99 without its AES field (nothing could
// decrypt it).
static void RefuseUnsupportedMethod() {
  const ExtractionSession& s = g_session;
  uint16_t method = s.entry.method;
  if (method == kMethodStored || method == kMethodDeflate) return;
  uint32_t overhead = s.aesStrength     ? WinZipAesOverhead(s.aesStrength)
                      : s.entryEncrypted ? kEncryptionHeaderSize
                                         : 0;
  if ((method == kWinZipAesMethod && s.entryEncrypted) || s.entry.compressedSize > overhead)
    ReportNamingEntry(kExitDamagedArchive, MessageText(kMsgUnsupportedMethod));
}

// AE-2 entries store no CRC: their authentication code stands for it.
static void VerifyEntryCrc() {
  ExtractionSession& s = g_session;
  uint32_t computed = ~s.runningCrc;
  if (computed == s.entry.crc32 || s.aesVersion == 2) return;
  ReportFormattedMessage(kExitDamagedArchive, kMsgBadCrc, s.outputPath,
                         (unsigned long)computed, (unsigned long)s.entry.crc32);
}

// Named by its target path, also before its file is created.
[[noreturn]] static void ReportNotAuthentic() {
  ReportFormattedMessage(kExitDamagedArchive, kMsgNotAuthentic, g_session.targetPath);
}

// The code covers all of the entry's encrypted bytes, also those a Deflate
// stream that ended early left unread. An entry that fails it is not kept.
static void VerifyAuthenticationCode() {
  ExtractionSession& s = g_session;
  while (RefillInput() != 0) {
  }
  uint8_t stored[kAuthenticationCodeSize], computed[kAuthenticationCodeSize];
  bool complete = ReadEntryTrailer(stored, kAuthenticationCodeSize);
  FinishWinZipAes(&s.aes, computed);
  if (!complete || !SameCode(stored, computed)) ReportNotAuthentic();
  s.passwordProven = 1;
  s.removeUnproven = 0;
}

// Data cut short, running on after the stream's end or of another size than
// stated: the file is not kept.
static void CheckEntrySize(bool dataEnded) {
  ExtractionSession& s = g_session;
  if (dataEnded && s.output.fileSize == s.entry.uncompressedSize) return;
  s.removeUnproven = 1;
  ReportFormattedMessage(kExitDamagedArchive, kMsgDamagedData, s.targetPath);
}

static void DecodeEntry() {
  ExtractionSession& s = g_session;
  s.runningCrc = kCrcStart;
  s.input.count = 0;
  StartOutput();
  CreateOutputFile();
  bool dataEnded = s.entry.compressedSize == 0 || DecodeEntryData();
  if (s.aesStrength) VerifyAuthenticationCode();
  FlushFinalBlock();
  CheckEntrySize(dataEnded);
  s.filesExtracted++;
  StampFileTime();
  CloseOutputFile();
  VerifyEntryCrc();
  // The header names the entry as stored, whatever the run makes of it.
  if (strncmp(s.storedName, g_process.postCommand, kPostCommandSize) == 0)
    CopyText(s.commandPath, s.targetPath, kTargetPathSize);
}

// Reads an AES entry's salt and check value, and derives the keys from the
// password and the salt: true when the check value matches. The compressed
// size then counts the encrypted data only.
static bool CheckAesPassword() {
  ExtractionSession& s = g_session;
  int strength = s.aesStrength;
  uint32_t saltLength = (uint32_t)WinZipAesSaltLength(strength);
  uint32_t overhead = WinZipAesOverhead(strength);
  if (s.entry.compressedSize < overhead) ReportNotAuthentic();
  s.entry.compressedSize -= overhead;
  uint8_t header[kWinZipAesMaxSalt + kPasswordCheckSize];
  ReadRecord(header, saltLength + kPasswordCheckSize, kReadErrorEncryptionHeader);
  uint8_t check[kPasswordCheckSize];
  StartWinZipAes(&s.aes, (const uint8_t*)g_process.password, (uint32_t)strlen(g_process.password),
                 strength, header, check);
  return memcmp(check, header + saltLength, kPasswordCheckSize) == 0;
}

// Reads the entry's encryption header, which its compressed size counts, and
// checks the typed password against it; the keys are then set for the data.
static bool CheckPassword() {
  ExtractionSession& s = g_session;
  if (!g_process.password) return false;
  if (s.aesStrength) return CheckAesPassword();
  uint8_t header[kEncryptionHeaderSize];
  ReadRecord(header, kEncryptionHeaderSize, kReadErrorEncryptionHeader);
  // An entry too short for its header has no data left, rather than 4 GB.
  uint64_t size = s.entry.compressedSize;
  s.entry.compressedSize = size > kEncryptionHeaderSize ? size - kEncryptionHeaderSize : 0;
  uint8_t checkByte = s.entryHasDescriptor ? (uint8_t)(s.entry.dosTime >> 8)
                                           : (uint8_t)(s.entry.crc32 >> 24);
  return CheckEncryptionHeader(&s.keys, g_process.password, header, checkByte);
}

static void ProcessFileEntry() {
  ExtractionSession& s = g_session;
  if (!ConfirmOverwrite()) {
    PassOverEntryBytes(s.entry.compressedSize);
    return;
  }
  if (s.entryEncrypted && !CheckPassword()) {
    // A password that opened an AES entry of this run is right for the
    // entries encrypted with it.
    if (s.aesStrength && s.passwordProven)
      ReportNamingEntry(kExitBadPassword, kPasswordDoesNotFit);
    ReportFormattedMessage(kExitBadPassword,
                           g_process.password ? kMsgWrongPassword : kMsgNoPassword);
  }
  DecodeEntry();
}

// A ZIP64 size from the extra field. The header's 32-bit field says
// 0xFFFFFFFF or the same size; any other value disagrees with it.
static void TakeZip64Size(uint64_t* size, const uint8_t* raw) {
  uint64_t wide = ReadLittle64(raw);
  if (*size != 0xFFFFFFFF && *size != wide) ReportReadError(kReadErrorHeader);
  *size = wide;
}

// The ZIP64 extended information of a local header (tag 1) holds both sizes,
// 8 bytes each, the original size first.
static void ReadZip64Sizes(uint32_t fieldSize) {
  ExtractionSession& s = g_session;
  uint8_t raw[kZip64SizesSize];
  if (fieldSize < kZip64SizesSize) ReportReadError(kReadErrorHeader);
  ReadRecord(raw, kZip64SizesSize, kReadErrorHeader);
  PassOver(fieldSize - kZip64SizesSize);
  TakeZip64Size(&s.entry.uncompressedSize, raw);
  TakeZip64Size(&s.entry.compressedSize, raw + 8);
  s.entryZip64 = 1;
  s.zip64CompressedSize = s.entry.compressedSize;
}

// A WinZip AES field of an encrypted method-99 entry: a valid one gives its
// strength, version and the method inside, which then replaces method 99.
static void ReadAesField() {
  ExtractionSession& s = g_session;
  uint8_t field[kWinZipAesExtraSize];
  ReadRecord(field, kWinZipAesExtraSize, SignatureReadError());
  unsigned version = ReadLittle16(field), strength = field[4];
  if (version - 1 < 2 && field[2] == 'A' && field[3] == 'E' && strength - 1 < 3) {
    s.aesVersion = (int)version;
    s.aesStrength = (int)strength;
    s.entry.method = ReadLittle16(field + 5);
  }
}

// The extra field as tagged fields: the first ZIP64 one gives the sizes, and
// an encrypted method-99 entry's first AES one describes its encryption; the
// rest are passed over. Bytes that are no whole field are passed over as
// before, unless they begin a ZIP64 field that claims more than the extra
// field holds.
static void ReadLocalExtraField() {
  ExtractionSession& s = g_session;
  s.entryZip64 = 0;
  s.aesStrength = s.aesVersion = 0;
  uint32_t left = s.entry.extraLength;
  while (left >= 4) {
    uint8_t field[4];
    ReadRecord(field, 4, kReadErrorHeader);
    uint32_t id = ReadLittle16(field), size = ReadLittle16(field + 2);
    bool zip64 = id == 1 && !s.entryZip64;
    left -= 4;
    if (size > left) {
      if (zip64) ReportReadError(kReadErrorHeader);
      break;
    }
    left -= size;
    if (zip64)
      ReadZip64Sizes(size);
    else if (id == kWinZipAesExtraId && size == kWinZipAesExtraSize && s.entryEncrypted &&
             s.entry.method == kWinZipAesMethod)
      ReadAesField();
    else
      PassOver(size);
  }
  PassOver(left);
}

// After the data of an entry with ZIP64 sizes: its descriptor has 8-byte
// sizes, which must be the header's. A spanned set's may run on into the
// next volume and is passed over.
static void PassOverZip64Descriptor() {
  ExtractionSession& s = g_session;
  if (g_process.spanned) {
    PassOverEntryBytes(kZip64DescriptorSize);
    return;
  }
  uint8_t raw[kZip64DescriptorSize];
  ReadRecord(raw, kZip64DescriptorSize, kReadErrorData);
  if (memcmp(raw, g_process.signatures[kSpanningMark], 4) != 0 ||
      ReadLittle64(raw + 8) != s.zip64CompressedSize ||
      ReadLittle64(raw + 16) != s.entry.uncompressedSize)
    ReportReadError(kReadErrorData);
}

static void ProcessLocalEntry() {
  ExtractionSession& s = g_session;
  uint8_t raw[kEntryHeaderSize];
  ReadSpanningRecord(raw, kEntryHeaderSize, kReadErrorHeader,
                     kReadErrorHeaderNextVolume);
  DecodeEntryHeader(raw, &s.entry);
  s.entryEncrypted = (s.entry.flags & kEncryptedEntryFlag) != 0;
  s.entryHasDescriptor = (s.entry.flags & kDescriptorFlag) != 0;
  ReadStoredName(s.entry.nameLength);
  ReadLocalExtraField();
  PrepareEntryName((s.entry.flags & kUtf8NameFlag) != 0);
  RefuseUnsafeEntryName();
  CopyText(s.outputPath, s.entryName, kTargetPathSize);
  ComposeTargetPath();
  bool folder = NamesFolder(s.entryName);
  if (!folder) RefuseUnsupportedMethod();
  CreatePathFolders();
  // Whatever data a folder entry carries is passed over, so that the walk
  // goes on at the next record.
  if (folder) {
    PassOverEntryBytes(s.entry.compressedSize);
  } else {
    RefuseNameClash();
    ProcessFileEntry();
  }
  if (!s.entryHasDescriptor) return;
  if (s.entryZip64)
    PassOverZip64Descriptor();
  else
    PassOverEntryBytes(kZipDescriptorSize);
}

static void SkipCentralRecord() {
  uint8_t raw[kCentralRecordSize];
  ReadRecord(raw, kCentralRecordSize, kReadErrorCentral);
  ReadStoredName(RecordField16(raw, kCentralNameSize));
  PassOver(RecordField16(raw, kCentralExtraSize));
  PassOver(RecordField16(raw, kCentralCommentSize));
}

// The ZIP64 end of central directory record: the size of what follows, then
// that many bytes.
static void SkipZip64EndRecord() {
  uint8_t raw[8];
  ReadRecord(raw, sizeof raw, kReadErrorCentral);
  PassOver(ReadLittle64(raw));
}

static void ReadEndRecord() {
  uint8_t raw[kEndRecordBodySize];
  ReadRecord(raw, kEndRecordBodySize, kReadErrorEnd);
  PassOver(RecordField16(raw, kEndCommentSize));
}

static int ClassifySignature(const uint8_t bytes[4]) {
  int kind = 0;
  while (kind < kRecordKinds && memcmp(bytes, g_process.signatures[kind], 4))
    kind++;
  return kind;
}

static void WalkArchive() {
  const int spanned = g_process.spanned;
  // A spanned set's walk steps over bytes that are no record, four at a time;
  // having passed over part of the archive, it cannot end as a success.
  bool steppedOver = false;
  bool walking = true;
  while (walking) {
    uint8_t signature[4];
    ReadSpanningRecord(signature, 4, kReadErrorSignature,
                       kReadErrorSignatureNextVolume);
    switch (ClassifySignature(signature)) {
      case kLocalHeader:
        ProcessLocalEntry();
        break;
      case kCentralHeader:
        walking = !spanned;  // a spanned set ends where its directory begins
        if (walking) SkipCentralRecord();
        break;
      case kEndRecord:
        ReadEndRecord();
        walking = false;
        break;
      case kZip64EndRecord:
        SkipZip64EndRecord();
        break;
      case kZip64Locator:
        PassOver(kZip64LocatorBodySize);
        break;
      case kTemporaryMark:
        break;
      case kSpanningMark:
        if (!spanned) ReportFormattedMessage(kExitDamagedArchive, kMsgInvalidHeader);
        break;
      default:  // no record at all
        if (!spanned) ReportFormattedMessage(kExitDamagedArchive, kMsgInvalidHeader);
        steppedOver = true;
        break;
    }
  }
  if (steppedOver) ReportReadError(kReadErrorSignatureNextVolume);
}

static void PositionArchive() {
  const ProcessState& p = g_process;
  if (p.spanned) {
    RequestDisk(1, p.exeVolumes);
    if (!p.exeVolumes) return;  // a .ZIP volume is read from its offset 0
  }
  if (!SeekExactly(p.archiveFile, ConfigWord(kFieldArchiveStart)))
    ReportFormattedMessage(kExitDamagedArchive, kMsgIoError);
  DropReadAhead();
}

static void PositionAndWalk() {
  ShowBusyCursor(true);
  ForgetKnownFolders();
  ForgetWrittenFiles();
  PositionArchive();
  WalkArchive();
}

// A UTF-8 run takes the destination folder, typed or given in the ANSI code
// page, in UTF-8, converted once; an installer run's folder is in the run's
// form already.
static void PrepareDestination() {
  g_utf8Names = g_process.wideNames != 0;
  if (!g_utf8Names) return;
  if (g_process.runFolder[0])
    CopyText(g_session.destination, g_process.runFolder, kTargetPathSize);
  else
    AnsiToUtf8(g_process.destinationFolder, g_session.destination, kTargetPathSize);
}

int RunExtraction() {
  g_session.runActive = 1;
  PrepareDestination();
  int code = RunGuarded(PositionAndWalk);
  ClearSecret(&g_session.aes, sizeof g_session.aes);
  ClearSecret(&g_session.keys, sizeof g_session.keys);
  // After an abort the partly written file stays as far as it got, its time
  // not set, unless it is an AES entry's not proven authentic or damaged.
  if (code != 0) {
    CloseOutputFile();
    if (g_session.removeUnproven) RemoveFile(g_session.targetPath);
  }
  ReleaseFolders();
  ShowBusyCursor(false);
  g_session.runActive = 0;
  g_utf8Names = false;
  return code;
}
