// Win32 in-memory dialog templates (DLGTEMPLATE followed by DLGITEMTEMPLATE
// items), laid out on the build host. The layout is little-endian and
// independent of the host's own structure packing.
#pragma once

#include <stdint.h>

#include <vector>

// Window, dialog and control styles: the values of the Win32 headers, which
// the build host does not have.
const uint32_t kWsPopup = 0x80000000;
const uint32_t kWsChild = 0x40000000;
const uint32_t kWsVisible = 0x10000000;
const uint32_t kWsCaption = 0x00C00000;
const uint32_t kWsBorder = 0x00800000;
const uint32_t kWsSysMenu = 0x00080000;
const uint32_t kWsGroup = 0x00020000;
const uint32_t kWsTabStop = 0x00010000;
const uint32_t kDsModalFrame = 0x80;
const uint32_t kDsSetFont = 0x40;
const uint32_t kDs3dLook = 0x04;
const uint32_t kSsLeft = 0x00;
const uint32_t kSsCenter = 0x01;
const uint32_t kSsNoPrefix = 0x80;
const uint32_t kEsLeft = 0x00;
const uint32_t kEsPassword = 0x20;
const uint32_t kEsAutoHScroll = 0x80;
const uint32_t kBsPushButton = 0x00;
const uint32_t kBsDefPushButton = 0x01;
const uint32_t kBsAutoCheckBox = 0x03;

// Predefined window classes, named in a template by their atoms.
const uint16_t kClassButton = 0x0080;
const uint16_t kClassEdit = 0x0081;
const uint16_t kClassStatic = 0x0082;

// One control. All texts are 7-bit ASCII; "" means no text.
struct ControlLayout {
  uint16_t id;
  uint16_t classAtom;     // 0: the class is given by className
  const char* className;
  const char* text;
  uint32_t style;         // kWsChild and kWsVisible are added to it
  int16_t x, y, width, height;
};

// A dialog with no menu, the default dialog class and no extended styles.
// kDsSetFont in style makes the font part of the template.
struct DialogLayout {
  uint32_t style;
  int16_t x, y, width, height;
  const char* title;
  uint16_t pointSize;
  const char* fontName;
  const ControlLayout* controls;
  uint16_t controlCount;
};

// The template's bytes: the header with its strings in UTF-16, then each item
// starting on a 4-byte boundary counted from the template's first byte. The
// last item is not padded, so the size is exactly what the dialog manager
// reads.
std::vector<uint8_t> LayOutDialogTemplate(const DialogLayout& dialog);
