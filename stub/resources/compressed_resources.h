// The program's compressed resources, generated at build time by resgen from
// messages.txt and the dialog templates.
#pragma once

#include <stdint.h>

const int kCatalogueEntries = 53;   // 52 texts and the main dialog template

// Entry n: offset of message n in the decoded catalogue; entry 52: offset of
// the main dialog template, which is also the length of the texts.
extern const uint32_t kCatalogueOffsets[kCatalogueEntries];
extern const uint8_t kCatalogueStream[];          // raw Deflate
extern const uint32_t kCatalogueStreamLength;
extern const uint32_t kCatalogueDecodedLength;
extern const uint8_t kPasswordTemplateStream[];   // raw Deflate
extern const uint32_t kPasswordTemplateStreamLength;
extern const uint32_t kPasswordTemplateDecodedLength;
