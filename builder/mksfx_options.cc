#include "builder/mksfx_options.h"

#include <stdint.h>

#include <cctype>

namespace {

struct FlagOption {
  const char* name;
  uint32_t bit;
  const char* help;
};

const FlagOption kFlagOptions[] = {
    {"--overwrite-default", SFX_OVERWRITE_DEFAULT,
     "tick \"Overwrite files without prompting\" at start"},
    {"--custom-title", SFX_CUSTOM_TITLE,
     "show --title as the startup box's caption"},
    {"--password-prompt", SFX_PASSWORD_PROMPT,
     "ask for the password before the first run"},
    {"--auto-unzip", SFX_AUTO_UNZIP,
     "unzip unattended (NOAUTO at run time undoes it)"},
    {"--crc-skip-headers", SFX_CRC_SKIP_HEADERS,
     "start the image CRC after the PE headers"},
    {"--spanned", SFX_SPANNED, "the archive spans removable disks"},
    {"--volumes-exe", SFX_VOLUMES_EXE,
     "spanned volume files end in .EXE instead of .ZIP"},
    {"--install-verb", SFX_INSTALL_VERB,
     "run the post-extraction command with the verb Install"},
    {"--setup-title", SFX_SETUP_TITLE,
     "main window title: the custom title, else \"Setup\""},
    {"--startup-query", SFX_STARTUP_QUERY,
     "the startup message asks Yes/No; No ends the program"},
    {"--startup-okcancel", SFX_STARTUP_OKCANCEL,
     "with --startup-query: OK/Cancel instead of Yes/No"},
};

struct TextOption {
  const char* name;
  std::string PayloadTexts::*text;
  size_t limit;
  const char* help;
};

const TextOption kTextOptions[] = {
    {"--default-folder", &PayloadTexts::defaultFolder, kMaxDefaultFolder,
     "destination folder the dialog proposes"},
    {"--startup-message", &PayloadTexts::startupMessage, kMaxStartupMessage,
     "message shown before the dialog"},
    {"--title", &PayloadTexts::title, kMaxTitle,
     "title, used only with --custom-title"},
    {"--info", &PayloadTexts::info, kMaxInfo,
     "text the program shows for \"-info\""},
};

uint32_t ParseFlagWord(const std::string& text) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    digits.erase(0, 2);
  }
  bool hex = !digits.empty() && digits.size() <= 8;
  for (char c : digits) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) {
    throw UsageError("--flags needs a 32-bit hexadecimal word, not '" + text +
                     "'");
  }
  return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

const FlagOption* FindFlagOption(const std::string& name) {
  for (const FlagOption& option : kFlagOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const TextOption* FindTextOption(const std::string& name) {
  for (const TextOption& option : kTextOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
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

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  BuildRequest& request = line.request;
  bool volumesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 == args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "-o") {
      request.outputPath = value();
    } else if (arg == "--list") {
      line.listPath = value();
    } else if (arg == "--verify") {
      line.verifyPath = value();
    } else if (arg == "--stub") {
      request.stubPath = value();
    } else if (arg == "--flags") {
      request.options.flags |= ParseFlagWord(value());
    } else if (arg == "--span") {
      line.span.enabled = true;
      line.span.disk = ParseSpanSize(value());
    } else if (arg == "--volumes") {
      volumesGiven = true;
      line.span.exeVolumes = ParseVolumeForm(value());
    } else if (arg == "--no-crc") {
      request.options.imageCrc = false;
    } else if (arg == "--incomplete") {
      request.options.complete = false;
    } else if (arg == "--encrypt") {
      request.encrypt = true;
    } else if (arg == "--password-file") {
      request.passwordFile = value();
    } else if (const FlagOption* flag = FindFlagOption(arg)) {
      request.options.flags |= flag->bit;
    } else if (const TextOption* text = FindTextOption(arg)) {
      request.texts.*text->text = value();
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (!request.archivePath.empty()) {
      throw UsageError("more than one archive given");
    } else {
      request.archivePath = arg;
    }
  }
  if (line.help || !line.listPath.empty() || !line.verifyPath.empty()) {
    return line;
  }
  if (volumesGiven && !line.span.enabled) {
    throw UsageError("--volumes needs --span");
  }
  if (request.outputPath.empty()) throw UsageError("no output file (-o)");
  if (request.archivePath.empty()) throw UsageError("no archive given");
  return line;
}

std::string HelpText() {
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
      "  --encrypt               encrypt the folder's files (traditional ZIP\n"
      "                          encryption); asks for the password twice\n"
      "  --password-file FILE    with --encrypt: the password is FILE's first line\n"
      "  --span SIZE             write a spanned set for disks of SIZE bytes\n"
      "                          (or 360K 720K 1.2M 1.44M 2.88M): -o names the\n"
      "                          folder (or FOLDER/NAME.EXE; NAME is SETUP)\n"
      "  --volumes exe|zip       volume files NAME.EXE (default) or NAME.ZIP\n"
      "  -h, --help              show this help\n"
      "\nTexts (bytes, stored as given, not counting the NUL):\n";
  for (const TextOption& option : kTextOptions) {
    std::string usage = std::string(option.name) + " TEXT";
    usage.resize(22, ' ');
    help += "  " + usage + "  " + option.help + " (max " +
            std::to_string(option.limit) + ")\n";
  }
  help +=
      "  All texts together take at most " +
      std::to_string(kMaxPayloadHeader) +
      " bytes with their NULs.\n"
      "\nFlags (each ORs its bit into the flags; texts never set flags):\n";
  for (const FlagOption& option : kFlagOptions) {
    std::string name = option.name;
    name.resize(22, ' ');
    help += "  " + name + "  " + option.help + "\n";
  }
  return help;
}
