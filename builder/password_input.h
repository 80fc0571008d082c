// The password for --encrypt: from a file or typed at the terminal, never
// from the command line, where other users could read it.
#pragma once

#include <string>

// "" when the self-extractor's users can type `password`, else why not:
// 1 to 254 printable ASCII characters, so that it is the same bytes under
// every Windows code page.
std::string WhyPasswordRefused(const std::string& password);

// The first line of the file, without its line end. Throws BuildError when
// the file cannot be read or the password is refused.
std::string ReadPasswordFile(const std::string& path);

// Asks twice at the terminal without echo. Throws BuildError when there is
// no terminal, the two differ or the password is refused.
std::string AskPassword();
