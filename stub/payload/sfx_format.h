// The self-extracting file's own format, shared by the stub, the builder,
// the tools and the tests: the configuration block's marker, its fields and
// flag bits, and the limits of the payload header. Plain constants only, so
// that any side can include it and scripts can read it.
#pragma once

// The first bytes of the configuration block; the builder finds the block by
// them, exactly once in the stub's image.
#define SFX_CONFIG_MARKER "KXV\x01sfx\x02"
const int kConfigMarkerLength = 8;
