// What the processor offers beyond the 386's instructions, as far as the
// engine uses it.
#pragma once

// True when the carry-less multiply (PCLMULQDQ) can run: the processor has
// it, and the system saves the SSE registers it works in.
bool CarrylessMultiplyAvailable();
