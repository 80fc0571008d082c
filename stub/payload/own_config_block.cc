// The stub's own configuration block, in initialised data so that it occupies
// bytes of the image file where the builder fills it in. It is not const and
// lives in a unit of its own, so the compiler can never fold its values (the
// complete mark is 0 as built) into code.
#include "payload/config_block.h"

ConfigBlock g_ownConfigBlock = {{SFX_CONFIG_MARKER}};
