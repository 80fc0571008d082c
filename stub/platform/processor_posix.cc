/*
 * Reports carry-less multiply only on x86 builds whose processor supports PCLMUL and SSE2.
 */
#include "platform/processor.h"

bool CarrylessMultiplyAvailable() {
#if defined(__i386__) || defined(__x86_64__)
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}
