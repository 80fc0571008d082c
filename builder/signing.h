// Authenticode signing as a step of the build: the file is signed, the
// signature and the self-extractor's own start-up checks are verified on the
// signed file, and only a file that passed all of them is handed back.
#pragma once

#include <string>

struct SignRequest {
  std::string certificate;   // PEM: the signing certificate and its chain
  std::string key;           // PEM: its private key, not encrypted
  std::string timestampUrl;  // an RFC 3161 time-stamp server, or empty
};

// The program that signs and verifies: osslsigncode, on Linux and on
// Windows alike, looked up on the search path.
extern const char kSigningTool[];

// Signs the self-extracting file `input` into the new file `output`.
// Throws BuildError, with the tool's own words, when the tool is missing,
// signing fails, the signature does not verify against the certificate (or
// the system's trusted roots), or the stub's checks refuse the signed file;
// `output` may then exist and is the caller's to remove.
void SignImage(const SignRequest& request, const std::string& input,
               const std::string& output);
