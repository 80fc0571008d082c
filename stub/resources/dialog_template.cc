/*
 * Serializes a dialog description into the binary template the dialog manager reads. The header
 * comes first, with UTF-16 strings and an optional font, then one item per control. Every field is
 * written byte by byte in little-endian order, so the host's byte order and structure packing do
 * not matter. Items are aligned to four bytes counted from the vector's start.
 */
#include "resources/dialog_template.h"

namespace {

void AppendWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendDword(std::vector<uint8_t>& out, uint32_t value) {
  AppendWord(out, static_cast<uint16_t>(value));
  AppendWord(out, static_cast<uint16_t>(value >> 16));
}

// ASCII widens to UTF-16 unit by unit.
void AppendString(std::vector<uint8_t>& out, const char* text) {
  // Each byte is zero-extended to a 16-bit unit, which matches UTF-16 only for 7-bit text.
  for (const char* p = text; *p; ++p) AppendWord(out, static_cast<uint8_t>(*p));
  AppendWord(out, 0);
}

void AppendRectangle(std::vector<uint8_t>& out, int16_t x, int16_t y,
                     int16_t width, int16_t height) {
  AppendWord(out, static_cast<uint16_t>(x));
  AppendWord(out, static_cast<uint16_t>(y));
  AppendWord(out, static_cast<uint16_t>(width));
  AppendWord(out, static_cast<uint16_t>(height));
}

void AlignToDword(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

void AppendHeader(std::vector<uint8_t>& out, const DialogLayout& dialog) {
  AppendDword(out, dialog.style);
  AppendDword(out, 0);  // extended style
  AppendWord(out, dialog.controlCount);
  AppendRectangle(out, dialog.x, dialog.y, dialog.width, dialog.height);
  AppendWord(out, 0);  // no menu
  AppendWord(out, 0);  // default dialog class
  AppendString(out, dialog.title);
  if (dialog.style & kDsSetFont) {
    AppendWord(out, dialog.pointSize);
    AppendString(out, dialog.fontName);
  }
}

void AppendItem(std::vector<uint8_t>& out, const ControlLayout& control) {
  // The child and visible styles are forced onto every control, whatever its layout gives.
  AppendDword(out, control.style | kWsChild | kWsVisible);
  AppendDword(out, 0);  // extended style
  AppendRectangle(out, control.x, control.y, control.width, control.height);
  AppendWord(out, control.id);
  // A nonzero atom is written as the 0xFFFF marker followed by the atom; otherwise the class name
  // follows as a string.
  if (control.classAtom) {
    AppendWord(out, 0xFFFF);
    AppendWord(out, control.classAtom);
  } else {
    AppendString(out, control.className);
  }
  AppendString(out, control.text);
  AppendWord(out, 0);  // no creation data
}

}  // namespace

std::vector<uint8_t> LayOutDialogTemplate(const DialogLayout& dialog) {
  std::vector<uint8_t> out;
  AppendHeader(out, dialog);
  for (uint16_t i = 0; i < dialog.controlCount; ++i) {
    // Alignment comes before each item rather than after it, so the last item stays unpadded.
    AlignToDword(out);
    AppendItem(out, dialog.controls[i]);
  }
  return out;
}
