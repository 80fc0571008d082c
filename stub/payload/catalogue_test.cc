#include "payload/catalogue.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "decode/inflate.h"
#include "resources/compressed_resources.h"
#include "resources/control_ids.h"
#include "tests/support/engine_fixture.h"

namespace {

const uint32_t kTemplatePadding = 8;
const uint32_t kDialogStyle = 0x90C800C4;  // popup, visible, caption, ...
const uint32_t kDsSetFont = 0x40;

// The fixture's start-up loads the catalogue once, as the program does.
class CatalogueTest : public EngineTest {
 protected:
  static const uint8_t* Block() {
    return reinterpret_cast<const uint8_t*>(MessageText(0));
  }
};

// The texts themselves are checked against messages.txt where they are
// generated (resgen_test.py); here each number must find its own text.
TEST_F(CatalogueTest, TextsByNumber) {
  for (int n = 0; n <= kMainDialogTemplate; ++n)
    EXPECT_EQ(reinterpret_cast<const char*>(Block()) + kCatalogueOffsets[n],
              MessageText(n)) << n;
}

// Each text's NUL is followed at once by the next text, and the last one by
// the main dialog template.
TEST_F(CatalogueTest, TextsFollowOneAnother) {
  EXPECT_EQ(0u, kCatalogueOffsets[0]);
  for (int n = 0; n < kMainDialogTemplate; ++n) {
    const char* text = MessageText(n);
    EXPECT_EQ(text + strlen(text) + 1, MessageText(n + 1)) << n;
  }
  uint32_t style;
  memcpy(&style, MessageText(kMainDialogTemplate), sizeof style);
  EXPECT_EQ(kDialogStyle, style);
}

TEST_F(CatalogueTest, BlockHoldsDecodedStreamThenZerosThenGuards) {
  // Decoded independently, the bytes must match: the conversion leaves the
  // ASCII texts alone and must not reach the template.
  std::vector<uint8_t> expected(kCatalogueDecodedLength + 1);
  z_stream z = {};
  ASSERT_EQ(Z_OK, inflateInit2(&z, -15));
  z.next_in = const_cast<uint8_t*>(kCatalogueStream);
  z.avail_in = kCatalogueStreamLength;
  z.next_out = expected.data();
  z.avail_out = expected.size();
  EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH));
  EXPECT_EQ(kCatalogueDecodedLength, z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(0, memcmp(expected.data(), Block(), kCatalogueDecodedLength));

  for (uint32_t i = kCatalogueDecodedLength; i < kGuardByteOffset; ++i)
    ASSERT_EQ(0, Block()[i]) << i;
  EXPECT_EQ(0xDE, Block()[kGuardByteOffset]);
  EXPECT_EQ(0xAD, Block()[kGuardByteOffset + 1]);
  EXPECT_LE(kCatalogueOffsets[kMainDialogTemplate] + kMainTemplateCopySize, kCatalogueBlockSize);
}

// What the dialog manager reads from a template: the header's title and font,
// each item's id and class, and where the last item ends. Items are read from
// 4-byte boundaries, so a misaligned item shows as wrong ids or classes.
struct TemplateShape {
  std::string title;
  std::string font;
  std::vector<std::pair<int, std::string>> items;
  size_t size;
};

class TemplateReader {
 public:
  explicit TemplateReader(const uint8_t* bytes) : bytes_(bytes) {}
  uint32_t Word() {
    uint32_t w = bytes_[at_] | bytes_[at_ + 1] << 8;
    at_ += 2;
    return w;
  }
  uint32_t Dword() { uint32_t low = Word(); return low | Word() << 16; }
  void Skip(size_t n) { at_ += n; }
  void Align() { at_ = (at_ + 3) & ~size_t(3); }
  size_t At() const { return at_; }
  std::string String() {
    std::string s;
    for (uint32_t c = Word(); c; c = Word()) s += static_cast<char>(c);
    return s;
  }
  // An ordinal (0xFFFF, then the value) or a string.
  std::string NameOrAtom() {
    if (bytes_[at_] != 0xFF || bytes_[at_ + 1] != 0xFF) return String();
    Skip(2);
    switch (Word()) {
      case 0x80: return "BUTTON";
      case 0x81: return "EDIT";
      case 0x82: return "STATIC";
      default: return "?";
    }
  }

 private:
  const uint8_t* bytes_;
  size_t at_ = 0;
};

TemplateShape ReadTemplate(const uint8_t* bytes) {
  TemplateShape shape;
  TemplateReader r(bytes);
  uint32_t style = r.Dword();
  r.Skip(4);
  uint32_t count = r.Word();
  r.Skip(8);
  EXPECT_EQ(0u, r.Word());  // menu
  EXPECT_EQ(0u, r.Word());  // class
  shape.title = r.String();
  if (style & kDsSetFont) {
    uint32_t points = r.Word();
    shape.font = std::to_string(points) + " " + r.String();
  }
  for (uint32_t i = 0; i < count; ++i) {
    r.Align();
    r.Skip(16);
    int id = r.Word();
    shape.items.emplace_back(id, r.NameOrAtom());
    r.NameOrAtom();        // text
    r.Skip(r.Word());      // creation data
  }
  shape.size = r.At();
  return shape;
}

TEST_F(CatalogueTest, MainDialogTemplateLayout) {
  TemplateShape shape = ReadTemplate(
      reinterpret_cast<const uint8_t*>(MessageText(kMainDialogTemplate)));
  const std::vector<std::pair<int, std::string>> items = {
    {kIntroductionText, "STATIC"}, {kFolderLabel, "STATIC"},
    {kFolderField, "EDIT"}, {kBrowseButton, "BUTTON"},
    {kOverwriteBox, "BUTTON"}, {kRunAfterBox, "BUTTON"}, {1, "BUTTON"},
    {kArchiverButton, "BUTTON"}, {2, "BUTTON"}, {kAboutButton, "BUTTON"},
    {kHelpButton, "BUTTON"}, {kRunAfterText, "STATIC"},
    {kStatusLine, "STATIC"}, {kMeter, "meter"}};
  EXPECT_EQ(items, shape.items);
  EXPECT_EQ("", shape.title);
  EXPECT_EQ("8 MS Sans Serif", shape.font);
  // The template and its padding end the catalogue: nothing cut, nothing
  // left over.
  const uint32_t templateStart = kCatalogueOffsets[kMainDialogTemplate];
  EXPECT_EQ(kCatalogueDecodedLength - templateStart, shape.size + kTemplatePadding);
  // The copy the dialog is created from covers it, and the padding is zero.
  EXPECT_LE(shape.size + kTemplatePadding, kMainTemplateCopySize);
  for (uint32_t i = 0; i < kTemplatePadding; ++i)
    EXPECT_EQ(0, Block()[templateStart + shape.size + i]);
}

TEST_F(CatalogueTest, PasswordDialogTemplateLayout) {
  std::vector<uint8_t> buffer(kPasswordTemplateBufferSize);
  EXPECT_EQ(0, InflateToMemory(kPasswordTemplateStream,
                               kPasswordTemplateStreamLength, buffer.data(),
                               buffer.size()));
  TemplateShape shape = ReadTemplate(buffer.data());
  const std::vector<std::pair<int, std::string>> items = {
    {kPasswordText, "STATIC"}, {kPasswordField, "EDIT"}, {1, "BUTTON"},
    {2, "BUTTON"}};
  EXPECT_EQ(items, shape.items);
  EXPECT_EQ("Tarvex Self-Extractor - Password", shape.title);
  EXPECT_EQ("8 MS Sans Serif", shape.font);
  EXPECT_EQ(kPasswordTemplateDecodedLength, shape.size + kTemplatePadding);
  for (uint32_t i = 0; i < kTemplatePadding; ++i)
    EXPECT_EQ(0, buffer[shape.size + i]);
}

}  // namespace
