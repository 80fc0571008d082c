// Making one self-extracting file: stub + payload header + shifted archive.
#pragma once

#include <ostream>
#include <string>

#include "builder/aes_encrypt.h"
#include "builder/payload_header_writer.h"
#include "builder/pe_resources.h"
#include "builder/sfx_image.h"
#include "builder/signing.h"

struct BuildRequest {
  std::string stubPath;
  std::string archivePath;  // a ZIP archive, or a folder to archive
  std::string outputPath;
  PayloadTexts texts;
  ImageOptions options;
  bool encrypt = false;       // folder input only; sets SFX_PASSWORD_PROMPT
  std::string passwordFile;  // empty: ask at the terminal
  unsigned nameCodePage = 437;  // of archive names without the UTF-8 flag
  std::ostream* warnings = nullptr;  // where warnings go; nowhere when null
  EncryptionScheme encryption = EncryptionScheme::kAes256;
  SignRequest sign;  // no certificate: the file is not signed
  std::string iconPath;                   // --icon; empty: the stub's own
  std::vector<VersionField> versionInfo;  // --version-info
};

// The stub at request.stubPath, with the request's icon and version
// resource written in. Throws BuildError naming the file at fault.
StubImage LoadStub(const BuildRequest& request);

// Writes the self-extracting file at outputPath. The file is written beside
// it under a temporary name and renamed only once it is complete, so on any
// failure no output is left behind and an existing file at outputPath is
// untouched. Refuses an output path that is not a new or a regular file, or
// is the stub, the archive or inside the folder given, and the spanned-set
// flag (MakeSpannedSet writes those). With a certificate in `sign`, the file
// is built with SFX_CRC_SKIP_HEADERS, signed, and its signature and the
// stub's checks verified before it takes outputPath. Throws BuildError with
// a message naming the file at fault.
void MakeSelfExtractor(const BuildRequest& request);
