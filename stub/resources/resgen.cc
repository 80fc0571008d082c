// sfxresgen MESSAGES.txt OUT.cc
//
// Lays out the message catalogue (the texts, each ended by a NUL, then the
// main dialog template and eight zero bytes) and the password template (the
// template and eight zero bytes), compresses each as one raw Deflate stream
// and writes them, their lengths and the catalogue's offset table as C++
// source. Fails, leaving no OUT.cc, when the input is malformed or a result
// would not fit the buffers the stub decodes it into.
#include <stdint.h>
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "resources/catalogue_layout.h"
#include "resources/message_ids.h"
#include "resources/compressed_resources.h"
#include "resources/dialogs.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const int kMessageCount = kCatalogueEntries - 1;
// Each template is stored with eight zero bytes after it: the stub's buffer
// sizes and the catalogue's length count them.
const size_t kTrailingZeros = 8;

struct Catalogue {
  Bytes bytes;
  uint32_t offsets[kCatalogueEntries];
};

bool Fail(const std::string& message) {
  fprintf(stderr, "sfxresgen: %s\n", message.c_str());
  return false;
}

// A C string literal whose only escapes are \n, \" and \\, and nothing after
// its closing quote.
bool ParseLiteral(const std::string& literal, Bytes& out) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
    return false;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    char c = literal[i];
    if (c == '"') return false;
    if (c == '\\') {
      char next = literal[++i];
      if (i + 1 == literal.size()) return false;  // escaped closing quote
      if (next == 'n') c = '\n';
      else if (next == '"' || next == '\\') c = next;
      else return false;
    }
    out.push_back(static_cast<uint8_t>(c));
  }
  return true;
}

// Lines "N<tab>"text"" for N = 0, 1, ... 51 in order; blank lines and lines
// starting with '#' are skipped. Appends each text and its NUL.
bool ReadMessages(const char* path, Catalogue& catalogue) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Fail(std::string("cannot read ") + path);
  int count = 0, lineNumber = 0;
  std::string line;
  while (std::getline(file, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (count == kMessageCount || tab == std::string::npos ||
        line.substr(0, tab) != std::to_string(count) ||
        !ParseLiteral(line.substr(tab + 1), catalogue.bytes))
      return Fail(std::string(path) + ":" + std::to_string(lineNumber) +
                  ": expected message " + std::to_string(count) +
                  ", a tab and a C string literal");
    catalogue.bytes.push_back(0);
    // The next text, or after the last one the main template, starts here.
    catalogue.offsets[count + 1] =
        static_cast<uint32_t>(catalogue.bytes.size());
    ++count;
  }
  if (count != kMessageCount)
    return Fail(std::string(path) + ": " + std::to_string(count) +
                " messages, expected " + std::to_string(kMessageCount));
  return true;
}

void AppendTemplate(Bytes& out, const DialogLayout& dialog) {
  Bytes layout = LayOutDialogTemplate(dialog);
  out.insert(out.end(), layout.begin(), layout.end());
  out.insert(out.end(), kTrailingZeros, 0);
}

bool CheckLimits(const Catalogue& catalogue, const Bytes& password) {
  uint32_t templateOffset = catalogue.offsets[kMainDialogTemplate];
  size_t decoded = catalogue.bytes.size();
  if (decoded >= kGuardByteOffset)
    return Fail("decoded catalogue of " + std::to_string(decoded) +
                " bytes reaches the guard bytes at " +
                std::to_string(kGuardByteOffset));
  if (templateOffset + kMainTemplateCopySize > kCatalogueBlockSize)
    return Fail("texts of " + std::to_string(templateOffset) +
                " bytes leave less than " +
                std::to_string(kMainTemplateCopySize) +
                " bytes for the main dialog template's copy");
  if (password.size() > kPasswordTemplateBufferSize)
    return Fail("decoded password template of " +
                std::to_string(password.size()) + " bytes exceeds " +
                std::to_string(kPasswordTemplateBufferSize));
  return true;
}

bool Compress(const Bytes& in, Bytes& out) {
  z_stream stream = {};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    return Fail("deflateInit2 failed");
  out.resize(deflateBound(&stream, in.size()));
  stream.next_in = const_cast<Bytes::value_type*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END || Fail("deflate failed");
}

void WriteArray(FILE* out, const char* declaration, const Bytes& bytes) {
  fprintf(out, "%s = {", declaration);
  for (size_t i = 0; i < bytes.size(); ++i)
    fprintf(out, "%s0x%02x,", i % 12 ? " " : "\n  ", bytes[i]);
  fprintf(out, "\n};\n");
}

bool WriteSource(const char* path, const Catalogue& catalogue,
                 const Bytes& catalogueStream, const Bytes& password,
                 const Bytes& passwordStream) {
  FILE* out = fopen(path, "wb");
  if (!out) return Fail(std::string("cannot create ") + path);
  fprintf(out,
          "// Generated by sfxresgen from messages.txt and the dialog "
          "tables. Do not edit.\n"
          "#include \"resources/compressed_resources.h\"\n\n"
          "const uint32_t kCatalogueOffsets[kCatalogueEntries] = {");
  for (int i = 0; i < kCatalogueEntries; ++i)
    fprintf(out, "%s%u,", i % 10 ? " " : "\n  ", catalogue.offsets[i]);
  fprintf(out, "\n};\n");
  WriteArray(out, "const uint8_t kCatalogueStream[]", catalogueStream);
  fprintf(out,
          "const uint32_t kCatalogueStreamLength = %zu;\n"
          "const uint32_t kCatalogueDecodedLength = %zu;\n",
          catalogueStream.size(), catalogue.bytes.size());
  WriteArray(out, "const uint8_t kPasswordTemplateStream[]", passwordStream);
  fprintf(out,
          "const uint32_t kPasswordTemplateStreamLength = %zu;\n"
          "const uint32_t kPasswordTemplateDecodedLength = %zu;\n",
          passwordStream.size(), password.size());
  bool written = !ferror(out);
  if (fclose(out) != 0) written = false;
  return written || Fail(std::string("cannot write ") + path);
}

bool Generate(const char* messagesPath, const char* outPath) {
  Catalogue catalogue = {};
  if (!ReadMessages(messagesPath, catalogue)) return false;
  AppendTemplate(catalogue.bytes, kMainDialog);
  Bytes password;
  AppendTemplate(password, kPasswordDialog);
  Bytes catalogueStream, passwordStream;
  if (!CheckLimits(catalogue, password) ||
      !Compress(catalogue.bytes, catalogueStream) ||
      !Compress(password, passwordStream) ||
      !WriteSource(outPath, catalogue, catalogueStream, password,
                   passwordStream))
    return false;
  printf("sfxresgen: catalogue %zu bytes (texts %u, main template %zu) -> %zu;"
         " password template %zu bytes (template %zu) -> %zu\n",
         catalogue.bytes.size(), catalogue.offsets[kMainDialogTemplate],
         catalogue.bytes.size() - catalogue.offsets[kMainDialogTemplate] -
             kTrailingZeros,
         catalogueStream.size(), password.size(),
         password.size() - kTrailingZeros, passwordStream.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: sfxresgen MESSAGES.txt OUT.cc\n");
    return 2;
  }
  // A stale result must not survive a failed run.
  remove(argv[2]);
  if (Generate(argv[1], argv[2])) return 0;
  remove(argv[2]);
  return 1;
}
