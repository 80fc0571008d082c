// The layout of the decoded message catalogue, which the generator checks at
// build time and the program relies on at run time: the block the texts and
// the main dialog template decode into, its guard bytes, and the buffers the
// dialog templates are copied into.
#pragma once

#include <stdint.h>

const uint32_t kCatalogueBlockSize = 5619;
const uint32_t kGuardByteOffset = 5617;   // 0xDE, then 0xAD at 5618
const uint32_t kMainTemplateCopySize = 1024;
const uint32_t kPasswordTemplateBufferSize = 600;
