// The self-extracting file's own format, shared by the stub, the builder,
// the tools and the tests: the configuration block's marker, its fields and
// flag bits, the PE header fields both sides read, the payload header's
// texts, and the compression methods the stub extracts. Plain constants and
// tables only, so that any side can include it and scripts can read it; a
// table no code of the stub reads costs the stub no bytes.
#pragma once

#include <stdint.h>

// The first bytes of the configuration block; the builder finds the block by
// them, exactly once in the stub's image. Scripts read this line as it is.
#define SFX_CONFIG_MARKER "KXV\x01sfx\x02"
const int kConfigMarkerLength = 8;
static_assert(sizeof SFX_CONFIG_MARKER - 1 == kConfigMarkerLength,
              "the marker's length");

// The configuration block: the builder's record of the payload, filled in
// inside the program's own data (60 bytes, little-endian, no gaps).
const int kConfigBlockSize = 60;

// Byte offsets of the fields within the block.
enum ConfigField {
  kFieldMarker = 0,
  kFieldImageCrc = 8,
  kFieldArchiveStart = 12,
  kFieldPayloadHeader = 16,
  kFieldEndRecord = 20,
  kFieldTotalSize = 24,
  kFieldFlags = 28,
  // Reserved bytes once, 0 in every file below 4 GB: the high words of the
  // end-record offset and the total size of a larger one.
  kFieldEndRecordHigh = 32,
  kFieldTotalSizeHigh = 36,
  kFieldCompleteMark = 42,
  kFieldEntryPoint = 54
};

// ConfigFlags bits.
enum ConfigFlags : uint32_t {
  SFX_OVERWRITE_DEFAULT = 0x00000002,
  SFX_CUSTOM_TITLE = 0x00000010,
  SFX_PASSWORD_PROMPT = 0x00000100,
  SFX_AUTO_UNZIP = 0x00000200,
  SFX_CRC_SKIP_HEADERS = 0x00000800,
  SFX_SPANNED = 0x00001000,
  SFX_VOLUMES_EXE = 0x00008000,
  SFX_INSTALL_VERB = 0x00020000,
  SFX_SETUP_TITLE = 0x00040000,
  SFX_STARTUP_QUERY = 0x00080000,
  SFX_STARTUP_OKCANCEL = 0x00100000,
  // This program's own: no dialog; unzip to a new folder below TEMP, start
  // the --open file there, wait for it and its children, then remove what
  // the run wrote.
  SFX_INSTALLER = 0x00200000
};

// Every ConfigFlags bit: the mksfx option that sets it, its name in
// "mksfx --list" and the option's help line. A bit missing here is built
// and listed as having no effect.
struct ConfigFlagInfo {
  uint32_t bit;
  const char* option;
  const char* name;
  const char* help;
};
constexpr ConfigFlagInfo kConfigFlags[] = {
    {SFX_OVERWRITE_DEFAULT, "--overwrite-default", "SFX_OVERWRITE_DEFAULT",
     "tick \"Overwrite files without prompting\" at start"},
    {SFX_CUSTOM_TITLE, "--custom-title", "SFX_CUSTOM_TITLE",
     "show --title as the startup box's caption"},
    {SFX_PASSWORD_PROMPT, "--password-prompt", "SFX_PASSWORD_PROMPT",
     "ask for the password before the first run"},
    {SFX_AUTO_UNZIP, "--auto-unzip", "SFX_AUTO_UNZIP",
     "unzip unattended (NOAUTO at run time undoes it)"},
    {SFX_CRC_SKIP_HEADERS, "--crc-skip-headers", "SFX_CRC_SKIP_HEADERS",
     "start the image CRC after the PE headers (a file to sign)"},
    {SFX_SPANNED, "--spanned", "SFX_SPANNED",
     "the archive spans removable disks (needs --span)"},
    {SFX_VOLUMES_EXE, "--volumes-exe", "SFX_VOLUMES_EXE",
     "spanned volume files end in .EXE instead of .ZIP"},
    {SFX_INSTALL_VERB, "--install-verb", "SFX_INSTALL_VERB",
     "run the post-extraction command with the verb Install"},
    {SFX_SETUP_TITLE, "--setup-title", "SFX_SETUP_TITLE",
     "main window title: the custom title, else \"Setup\""},
    {SFX_STARTUP_QUERY, "--startup-query", "SFX_STARTUP_QUERY",
     "the startup message asks Yes/No; No ends the program"},
    {SFX_STARTUP_OKCANCEL, "--startup-okcancel", "SFX_STARTUP_OKCANCEL",
     "with --startup-query: OK/Cancel instead of Yes/No"},
    {SFX_INSTALLER, "--installer", "SFX_INSTALLER",
     "unzip to a new TEMP folder, run --open, wait, then clean up"},
};

// The PE header fields the image CRC and the entry-point check rely on.
const int kDosHeaderSize = 64;
const int kPeOffsetField = 0x3C;    // e_lfanew in the DOS header
const int kNtHeadersSize = 248;     // IMAGE_NT_HEADERS32
const int kOptionalMagicField = 24; // within the NT headers
const int kEntryPointField = 40;    // AddressOfEntryPoint within them
const uint16_t kPe32Magic = 0x10B;

// The payload header: five NUL-terminated strings read into fixed buffers,
// and three more after them in files that open a file after unzipping (the
// command, its parameters, the extra About text). The sizes count the NUL;
// the whole header is read into one work area.
const int kPayloadHeaderMaxSize = 1256;
const int kDefaultFolderSize = 261;
const int kStartupMessageSize = 514;
const int kCustomTitleSize = 65;
const int kInfoTextSize = 512;
const int kPostCommandSize = 257;
const int kPostParametersSize = 257;
const int kAboutTextSize = 516;

// The strings in the order they follow one another in the header.
enum PayloadStringOrder {
  kDefaultFolderString,
  kReservedString,
  kStartupMessageString,
  kTitleString,
  kInfoString,
  kOpenCommandString,
  kOpenParametersString,
  kAboutTextString,
  kPayloadStringCount
};
// Files made before the last three end their header after the information
// text; the three come as a set or not at all.
const int kRequiredPayloadStrings = kOpenCommandString;
// Each string: its place, its name in "mksfx --list", the stub's buffer for
// it (with the NUL; 0: read past, it only has to end inside the header), and
// the mksfx option that gives it with that option's help line. The title is
// read only with SFX_CUSTOM_TITLE; without it, it is read past as well.
struct PayloadStringInfo {
  PayloadStringOrder order;
  const char* name;
  int bufferSize;
  const char* option;
  const char* help;
};
constexpr PayloadStringInfo kPayloadStrings[kPayloadStringCount] = {
    {kDefaultFolderString, "default folder", kDefaultFolderSize, "--default-folder",
     "destination folder the dialog proposes; %VAR% expanded where it runs"},
    {kReservedString, "reserved", 0, nullptr, nullptr},
    {kStartupMessageString, "startup message", kStartupMessageSize, "--startup-message",
     "message shown before the dialog"},
    {kTitleString, "title", kCustomTitleSize, "--title",
     "title, used only with --custom-title"},
    {kInfoString, "information text", kInfoTextSize, "--info",
     "text the program shows for \"-info\""},
    {kOpenCommandString, "open command", kPostCommandSize, "--open",
     "archive entry (a/b.txt, ASCII) opened after unzipping"},
    {kOpenParametersString, "open parameters", kPostParametersSize, "--open-args",
     "parameters for the --open file"},
    {kAboutTextString, "About text", kAboutTextSize, "--about",
     "text the About box shows after its notice"},
};
// The buffer the string at `order` is read into: the constant the table
// gives, so that the stub need not hold the table itself.
constexpr int PayloadStringBufferSize(int order) {
  return kPayloadStrings[order].bufferSize;
}
static_assert(kPayloadStrings[kTitleString].order == kTitleString &&
                  kPayloadStrings[kInfoString].order == kInfoString &&
                  kPayloadStrings[kAboutTextString].order == kAboutTextString,
              "the table lists the strings in their order");

// The ZIP compression methods the stub extracts, by their numbers in the
// local header, with their names in "mksfx --list". Any other method is
// refused by the builder and reported by the stub.
enum CompressionMethod : uint16_t {
  kMethodStored = 0,
  kMethodDeflate = 8
};
struct CompressionMethodInfo {
  CompressionMethod method;  // its number in the local header
  const char* name;          // for "mksfx --list"
};
constexpr CompressionMethodInfo kCompressionMethods[] = {
    {kMethodStored, "stored"},
    {kMethodDeflate, "Deflate"},
};
// True for a method listed above.
constexpr bool IsExtractableMethod(uint16_t method) {
  for (const CompressionMethodInfo& known : kCompressionMethods)
    if (known.method == method) return true;
  return false;
}
// WinZip AES entries carry this number; the method of their data, one of
// the above, is in their AES extra field (decode/winzip_aes.h).
const uint16_t kWinZipAesMethod = 99;
