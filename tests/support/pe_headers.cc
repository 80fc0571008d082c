/*
 * Writes a minimal set of PE header fields into a synthetic image: the MZ mark and e_lfanew, a DOS
 * stub text, then the NT signature and the few file and optional header fields at ntHeaders.
 */
#include "tests/support/pe_headers.h"

#include <string.h>

#include "base/sfx_format.h"

static void Put32At(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*bytes)[at + i] = (char)(value >> (8 * i));
}

void WritePeHeaders(std::string* image, uint32_t ntHeaders, uint32_t entryPoint) {
  std::string& bytes = *image;
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put32At(image, kPeOffsetField, ntHeaders);
  const char dosStub[] = "This program cannot be run in DOS mode.";
  // The stub text is copied without its terminating zero, from offset 0x4E on.
  memcpy(&bytes[0x4E], dosStub, sizeof dosStub - 1);
  memcpy(&bytes[ntHeaders], "PE\0\0", 4);
  Put32At(image, ntHeaders + 4, 0x0001014C);    // i386, one section
  Put32At(image, ntHeaders + 8, 0x5F5E1000);    // time stamp
  Put32At(image, ntHeaders + 20, 0x010200E0);   // optional header size, flags
  Put32At(image, ntHeaders + kOptionalMagicField, kPe32Magic);
  // Offsets are relative to ntHeaders, so moving e_lfanew moves all of these fields with it.
  Put32At(image, ntHeaders + kEntryPointField, entryPoint);
}
