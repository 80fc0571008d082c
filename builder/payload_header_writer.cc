#include "builder/payload_header_writer.h"

#include "builder/build_error.h"

namespace {

void CheckLength(const char* what, const std::string& text, size_t limit) {
  if (text.size() > limit) {
    throw BuildError(std::string(what) + " is " + std::to_string(text.size()) +
                     " bytes long; the limit is " + std::to_string(limit));
  }
}

}  // namespace

std::string ComposePayloadHeader(const PayloadTexts& texts) {
  CheckLength("the default folder", texts.defaultFolder, kMaxDefaultFolder);
  CheckLength("the startup message", texts.startupMessage,
              kMaxStartupMessage);
  CheckLength("the title", texts.title, kMaxTitle);
  CheckLength("the information text", texts.info, kMaxInfo);

  std::string header;
  for (const std::string* text : {&texts.defaultFolder, &texts.reserved,
                                  &texts.startupMessage, &texts.title,
                                  &texts.info}) {
    header += *text;
    header += '\0';
  }
  if (header.size() > kMaxPayloadHeader) {
    throw BuildError("the texts take " + std::to_string(header.size() - 5) +
                     " bytes together; at most " +
                     std::to_string(kMaxTextsTogether) + " fit (" +
                     std::to_string(kMaxPayloadHeader) +
                     " with the header's five NULs)");
  }
  return header;
}
