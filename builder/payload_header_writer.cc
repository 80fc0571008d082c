/*
 * Checks each text against its own stub buffer, then joins the texts in the stub's order, each
 * ended by a NUL, into the block written between stub and archive. Last, it checks the block's
 * total size against the stub's work area.
 */
#include "builder/payload_header_writer.h"

#include <vector>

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
  CheckLength("the file to open", texts.openCommand, kMaxOpenCommand);
  CheckLength("the parameters", texts.openParameters, kMaxOpenParameters);
  CheckLength("the About text", texts.about, kMaxAbout);

  // The reserved text is not length-checked. It keeps second place so that the texts after it stay
  // at their positions.
  std::vector<const std::string*> strings = {
      &texts.defaultFolder, &texts.reserved, &texts.startupMessage,
      &texts.title, &texts.info};
  // The three are concatenated only to test them for emptiness together, so an About text alone
  // still appends the open command and parameters as empty strings.
  if (!(texts.openCommand + texts.openParameters + texts.about).empty())
    strings.insert(strings.end(),
                   {&texts.openCommand, &texts.openParameters, &texts.about});
  std::string header;
  for (const std::string* text : strings) {
    header += *text;
    header += '\0';
  }
  // The separate limits add up to more than the work area (260 + 513 + 64 + 511 plus five NULs is
  // 1353), so this check can refuse texts that each passed.
  if (header.size() > kMaxPayloadHeader) {
    throw BuildError("the texts take " + std::to_string(header.size()) +
                     " bytes with their " + std::to_string(strings.size()) +
                     " NULs; the header holds at most " +
                     std::to_string(kMaxPayloadHeader));
  }
  return header;
}
