/*
 * Turns mksfx's argument list into a CommandLine, with the build request, span settings, notes and
 * warnings. ParseCommandLine walks the arguments once, sending each option to a field of the
 * request, and takes values through a helper that refuses a missing value or a repeated one. After
 * the walk, help and version return at once, list and verify must stand alone, and builds go
 * through the combination checks, the default-folder notes and the conversion of texts into the
 * chosen code page, in that order. The kTextOptions table drives both the parsing of text options
 * and their lines in HelpText. Every problem is reported as a UsageError.
 */
#include "builder/mksfx_options.h"

#include <stdint.h>

#include <string.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "builder/default_folder.h"
#include "builder/entry_name_check.h"
#include "builder/name_encoding.h"

namespace {

// A payload string that an option gives (kPayloadStrings has the option's
// name, help line and limit) and where the request keeps it.
struct TextOption {
  // Used both as the index into kPayloadStrings and as the tag that picks out the open command.
  PayloadStringOrder order;
  // Member pointer, so one loop can read or write any of the request's texts.
  std::string PayloadTexts::*text;
};

// Its order sets the order of the text lines in the help and the order in which texts are
// converted.
const TextOption kTextOptions[] = {
    {kDefaultFolderString, &PayloadTexts::defaultFolder},
    {kStartupMessageString, &PayloadTexts::startupMessage},
    {kTitleString, &PayloadTexts::title},
    {kInfoString, &PayloadTexts::info},
    {kOpenCommandString, &PayloadTexts::openCommand},
    {kOpenParametersString, &PayloadTexts::openParameters},
    {kAboutTextString, &PayloadTexts::about},
};

const PayloadStringInfo& StringOf(const TextOption& option) {
  return kPayloadStrings[option.order];
}

// Accepts one to eight hex digits, with an optional 0x or 0X prefix, so the value always fits in
// 32 bits. Example: "0x1F" becomes "1F", which is 31. The prefix is removed only when digits
// follow it, so a bare "0x" keeps its 'x' and is refused.
uint32_t ParseFlagWord(const std::string& text) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    digits.erase(0, 2);
  }
  // An empty digit string starts out false, so "" is refused.
  bool hex = !digits.empty() && digits.size() <= 8;
  for (char c : digits) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) {
    throw UsageError("--flags needs a 32-bit hexadecimal word, not '" + text +
                     "'");
  }
  // Eight hex digits at most, so stoul cannot go out of range here.
  return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

// Linear search by exact option spelling; nullptr lets the caller go on to try the text options.
const ConfigFlagInfo* FindFlagOption(const std::string& name) {
  for (const ConfigFlagInfo& flag : kConfigFlags) {
    if (name == flag.option) return &flag;
  }
  return nullptr;
}

// KEY=VALUE of --version-info: a key of the resource (any case), given once,
// and four numbers for a version.
VersionField ParseVersionField(const std::string& text,
                               const std::vector<VersionField>& given) {
  // Without '=', equals is npos and key takes the whole text; the check below then refuses it.
  size_t equals = text.find('=');
  std::string key = text.substr(0, equals);
  // Keys match without regard to case, but the field stores the table's spelling. A key in a
  // different case is therefore still caught as a duplicate, and the version test below still
  // applies.
  const char* const* known = std::find_if(
      std::begin(kVersionKeys), std::end(kVersionKeys), [&](const char* name) {
        return key.size() == strlen(name) &&
               std::equal(key.begin(), key.end(), name, [](char a, char b) {
                 return std::tolower(static_cast<unsigned char>(a)) ==
                        std::tolower(static_cast<unsigned char>(b));
               });
      });
  if (equals == std::string::npos || known == std::end(kVersionKeys)) {
    std::string keys;
    for (const char* name : kVersionKeys) keys += std::string(keys.empty() ? "" : ", ") + name;
    throw UsageError("--version-info takes KEY=VALUE with KEY one of " + keys +
                     ", not '" + text + "'");
  }
  VersionField field{*known, text.substr(equals + 1)};
  for (const VersionField& other : given) {
    // Checked against the canonical key, so "fileversion" after "FileVersion" counts as given
    // twice.
    if (other.key == field.key) throw UsageError("--version-info " + field.key + " given twice");
  }
  uint16_t numbers[4];
  // Only the two version keys must hold four numbers; the others take free text.
  bool isVersion = field.key == "FileVersion" || field.key == "ProductVersion";
  if (isVersion && !ParseFourNumbers(field.value, numbers)) {
    throw UsageError("--version-info " + field.key + " needs four numbers below 65536 "
                     "(such as 1.2.0.0), not '" + field.value + "'");
  }
  if (!IsValidUtf8(field.value)) throw UsageError("--version-info " + field.key + " is not UTF-8");
  return field;
}

const TextOption* FindTextOption(const std::string& name) {
  for (const TextOption& option : kTextOptions) {
    if (name == StringOf(option).option) return &option;
  }
  return nullptr;
}

// "./Setup.exe" as a shell completes it names the entry "Setup.exe"; no
// entry name the stub writes begins with "./".
std::string WithoutCurrentFolder(std::string name) {
  while (name.size() > 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) {
    name.erase(0, 2);
  }
  return name;
}

unsigned ParseCodePage(const std::string& option, const std::string& text) {
  // At most five digits, so stoul cannot overflow; signs, spaces and empty text are refused here.
  bool digits = !text.empty() && text.size() <= 5 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  unsigned codePage = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
  if (!digits || !IsKnownCodePage(codePage)) {
    throw UsageError(option + " needs a Windows code page number the system "
                     "can convert (437, 850, 866, 932, 936, 949, 950, "
                     "1250-1258, ...), not '" + text + "'");
  }
  return codePage;
}

// The texts are typed in UTF-8; the stub shows them as bytes of the Windows
// code page it runs under, which the publisher names. The file to open is
// an entry's name, which the stub compares with the names as the archive
// stores them: in UTF-8 wherever they are not plain ASCII.
void ConvertTexts(unsigned codePage, PayloadTexts* texts) {
  for (const TextOption& option : kTextOptions) {
    // The open command stays in UTF-8, because it is compared with the entry names as stored.
    if (option.order == kOpenCommandString) continue;
    std::string& text = texts->*option.text;
    std::string converted;
    // Fails on text that is not UTF-8 or that has a character with no place in the code page; the
    // message names the option.
    if (!Utf8ToCodePage(text, codePage, &converted)) {
      throw UsageError(std::string(StringOf(option).option) +
                       " holds characters that "
                       "are not UTF-8 or have no place in code page " +
                       std::to_string(codePage) + " (--codepage)");
    }
    text = converted;
  }
}

// Options that the build would otherwise take silently for something else.
void CheckCombinations(const CommandLine& line, bool volumesGiven) {
  // Runs before ConvertTexts, so the default folder is checked as the user typed it.
  const BuildRequest& request = line.request;
  if (volumesGiven && !line.span.enabled) {
    throw UsageError("--volumes needs --span");
  }
  if (!request.passwordFile.empty() && !request.encrypt) {
    throw UsageError("--password-file needs --encrypt; without it the files "
                     "would not be encrypted");
  }
  if (request.texts.openCommand.empty() &&
      !request.texts.openParameters.empty()) {
    throw UsageError("--open-args needs --open");
  }
  // The file to open is checked against the archive's entries, which a
  // spanned set spreads over its volumes.
  if (!request.texts.openCommand.empty() && line.span.enabled) {
    throw UsageError("--open cannot be used with --span");
  }
  if (request.outputPath.empty()) throw UsageError("no output file (-o)");
  if (request.archivePath.empty()) throw UsageError("no archive given");
  std::string why = WhyNotAFolderPath(request.texts.defaultFolder);
  if (!why.empty()) throw UsageError("--default-folder " + why);
  const SignRequest& sign = request.sign;
  // Both given or neither: the inequality of the two empty tests catches either one missing.
  if (sign.certificate.empty() != sign.key.empty()) {
    throw UsageError("--sign and --key go together: the certificate and its "
                     "private key");
  }
  if (!sign.timestampUrl.empty() && sign.certificate.empty()) {
    throw UsageError("--timestamp needs --sign");
  }
  if (!sign.certificate.empty() && line.span.enabled) {
    throw UsageError("--sign makes one file; a spanned set is signed volume "
                     "by volume, after --span");
  }
}

DiskSize ParseSpanSize(const std::string& text) {
  DiskSize size;
  if (!ParseDiskSize(text, &size)) {
    throw UsageError("--span needs a disk size in bytes or 360K, 720K, 1.2M, "
                     "1.44M, 2.88M, not '" + text + "'");
  }
  return size;
}

bool ParseVolumeForm(const std::string& text) {
  if (text != "exe" && text != "zip") {
    throw UsageError("--volumes takes exe or zip, not '" + text + "'");
  }
  return text == "exe";
}

}  // namespace

// Options may follow the archive and may come in any order, because checks between options wait
// until the walk is done.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  BuildRequest& request = line.request;
  bool volumesGiven = false, encryptionGiven = false;
  bool optionsEnded = false;
  // Applies when no --codepage is given.
  unsigned textCodePage = 1252;
  // --flags and --version-info are exempt, since they accumulate.
  std::set<std::string> given;  // options that take a value only once
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Advances i past the value, so the value is never read again as an option or an archive.
    auto value = [&]() -> const std::string& {
      // An option in last place has no value to take.
      if (i + 1 == args.size()) throw UsageError(arg + " needs a value");
      if (arg != "--flags" && arg != "--version-info" && !given.insert(arg).second) {
        throw UsageError(arg + " given twice");
      }
      return args[++i];
    };
    // "-", an empty argument and everything after "--" are taken as the archive; a second one is
    // refused.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (!request.archivePath.empty()) {
        throw UsageError("more than one archive given");
      }
      request.archivePath = arg;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "-o") {
      request.outputPath = value();
    } else if (arg == "--list") {
      line.listPath = value();
    } else if (arg == "--verify") {
      line.verifyPath = value();
    } else if (arg == "--stub") {
      request.stubPath = value();
    } else if (arg == "--flags") {
      // Repeated --flags words are ORed together with the bits set by the named flag options.
      request.options.flags |= ParseFlagWord(value());
    } else if (arg == "--span") {
      line.span.enabled = true;
      line.span.disk = ParseSpanSize(value());
    } else if (arg == "--volumes") {
      volumesGiven = true;
      line.span.exeVolumes = ParseVolumeForm(value());
    } else if (arg == "--no-crc") {
      request.options.imageCrc = false;
    } else if (arg == "--icon") {
      request.iconPath = value();
    } else if (arg == "--version-info") {
      // Gets the fields collected so far, so that a repeated key can be refused.
      request.versionInfo.push_back(ParseVersionField(value(), request.versionInfo));
    } else if (arg == "--elevate") {
      request.options.elevate = true;
    } else if (arg == "--incomplete") {
      request.options.complete = false;
    } else if (arg == "--encrypt") {
      request.encrypt = true;
    } else if (arg == "--password-file") {
      request.passwordFile = value();
    } else if (arg == "--sign") {
      request.sign.certificate = value();
    } else if (arg == "--key") {
      request.sign.key = value();
    } else if (arg == "--timestamp") {
      request.sign.timestampUrl = value();
    } else if (arg == "--name-codepage") {
      request.nameCodePage = ParseCodePage(arg, value());
    } else if (arg == "--codepage") {
      textCodePage = ParseCodePage(arg, value());
    } else if (arg == "--encryption") {
      encryptionGiven = true;
      if (!ParseEncryptionScheme(value(), &request.encryption))
        throw UsageError("--encryption takes aes256 or zipcrypto, not '" + args[i] + "'");
    } else if (const ConfigFlagInfo* flag = FindFlagOption(arg)) {
      // Named flags take no value and may be repeated; each one ORs in its bit.
      request.options.flags |= flag->bit;
    } else if (const TextOption* text = FindTextOption(arg)) {
      request.texts.*text->text = value();
      if (text->order == kOpenCommandString) {
        // The name is cleaned up after it is stored, so only the open command loses a leading
        // "./".
        request.texts.openCommand = WithoutCurrentFolder(request.texts.openCommand);
      }
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  // Help and version win over every other option, even an invalid combination.
  if (line.help || line.version) return line;
  bool listing = !line.listPath.empty(), verifying = !line.verifyPath.empty();
  if (listing || verifying) {
    // Listing or verifying names its file through its own option, so a stray archive, an -o or
    // both modes together are refused.
    if ((listing && verifying) || !request.outputPath.empty() ||
        !request.archivePath.empty()) {
      throw UsageError("--list and --verify take one file and nothing to "
                       "build (no -o, no archive, not both)");
    }
    return line;
  }
  CheckCombinations(line, volumesGiven);
  // Receives the default folder before conversion, so it sees UTF-8, and may add notes or warnings
  // that main prints.
  DescribeDefaultFolder(request.texts.defaultFolder, request.options.elevate,
                        &line.notes, &line.warnings);
  ConvertTexts(textCodePage, &request.texts);
  if (!request.texts.title.empty() &&
      !(request.options.flags & SFX_CUSTOM_TITLE)) {
    line.warnings.push_back("--title is shown only with --custom-title");
  }
  // Checked only after the walk, since --encrypt may come after --encryption.
  if (encryptionGiven && !request.encrypt) {
    throw UsageError("--encryption needs --encrypt");
  }
  return line;
}

std::string HelpText() {
  // Fixed options first; the text options and flags are added from their tables, so new entries
  // appear without changes here.
  std::string help =
      "Usage: mksfx [options] -o OUT.exe ARCHIVE.zip|FOLDER\n"
      "       mksfx --list FILE.exe | --verify FILE.exe\n"
      "Makes a self-extracting file from the stub and a ZIP archive, or from\n"
      "a folder, which it archives itself; or shows (--list) or checks\n"
      "(--verify: exit status 0 valid, 1 not) one made.\n"
      "\n"
      "  -o OUT.exe              the file to write (replaced only on success)\n"
      "  --stub PATH             the stub (default: sfxstub.exe beside mksfx,\n"
      "                          else in ../share/tarvex-sfx there)\n"
      "  --flags HEX             raw ConfigFlags word, ORed with the options\n"
      "  --no-crc                store no image CRC (no integrity check)\n"
      "  --incomplete            mark the image unfinished (for tests)\n"
      "  --icon FILE.ico         the file's icon in Explorer, the taskbar and\n"
      "                          the UAC prompt (every size in FILE.ico, PNG\n"
      "                          entries too; at most 1 MB)\n"
      "  --version-info KEY=VALUE  a version string of the file's Properties:\n"
      "                          ProductName, ProductVersion, FileVersion,\n"
      "                          CompanyName, FileDescription, LegalCopyright;\n"
      "                          the versions are four numbers (1.2.0.0)\n"
      "  --elevate               the file asks for an administrator's rights\n"
      "                          (requireAdministrator in its manifest) on\n"
      "                          Windows Vista and later; Windows 9x ignores it\n"
      "  --encrypt               encrypt the folder's files with WinZip AES-256\n"
      "                          (AE-2); asks for the password twice\n"
      "  --encryption zipcrypto  with --encrypt: traditional ZIP encryption\n"
      "                          instead, for readers that know only that; it\n"
      "                          is weak (a known-plaintext attack breaks it)\n"
      "  --password-file FILE    with --encrypt: the password is FILE's first line\n"
      "  --name-codepage CP      read archive names without the UTF-8 flag in\n"
      "                          Windows code page CP (default 437; 932 Japanese,\n"
      "                          936 and 950 Chinese, 949 Korean, 866, 1250-1258)\n"
      "  --codepage CP           the Windows code page the texts are shown in\n"
      "                          (default 1252); they are given in UTF-8\n"
      "  --sign CERT --key KEY   sign the file with Authenticode (osslsigncode):\n"
      "                          CERT and KEY in PEM, the key not encrypted;\n"
      "                          builds with --crc-skip-headers, verifies the\n"
      "                          signature and the stub's checks, and writes -o\n"
      "                          only when all passed\n"
      "  --timestamp URL         with --sign: an RFC 3161 time-stamp server\n"
      "  --span SIZE             write a spanned set for disks of SIZE bytes\n"
      "                          (or 360K 720K 1.2M 1.44M 2.88M): -o names the\n"
      "                          folder (or FOLDER/NAME.EXE; NAME is SETUP)\n"
      "  --volumes exe|zip       volume files NAME.EXE (default) or NAME.ZIP\n"
      "  --                      ends the options: the archive may begin with -\n"
      "  -h, --help              show this help\n"
      "  --version               show the version\n"
      "\nTexts (bytes in the code page, not counting the NUL):\n";
  for (const TextOption& option : kTextOptions) {
    const PayloadStringInfo& string = StringOf(option);
    std::string usage = std::string(string.option) + " TEXT";
    // Pads to 22 columns, or cuts longer names to that width, so the help texts line up.
    usage.resize(22, ' ');
    // The buffer also holds the NUL, so one byte less is usable.
    help += "  " + usage + "  " + string.help + " (max " +
            std::to_string(string.bufferSize - 1) + ")\n";
  }
  help +=
      "  All of them take at most " + std::to_string(kMaxPayloadHeader) +
      " bytes together, with a NUL each\n"
      "  and one of a reserved empty text.\n"
      "\nFlags (each ORs its bit into the flags; texts never set flags):\n";
  for (const ConfigFlagInfo& flag : kConfigFlags) {
    std::string name = flag.option;
    name.resize(22, ' ');
    help += "  " + name + "  " + flag.help + "\n";
  }
  help +=
      "\nThe self-extracting file's command line (its first option only):\n"
      "  /auto [FOLDER]          unzip at once into FOLDER (default: the\n"
      "                          default folder) and close after success\n"
      "  /S /Q /quiet /silent    as /auto without a folder (each a word of its own)\n"
      "  /noauto                 wait for the user despite --auto-unzip\n"
      "  /?                      show the help box and end, unzipping nothing\n"
      "  -info                   show the --info text and end\n";
  return help;
}

std::string VersionText() { return "mksfx " MKSFX_VERSION "\n"; }
