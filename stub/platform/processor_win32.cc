#include "platform/processor.h"

#include <windows.h>

#include <cpuid.h>

// The system's word on SSE2 first: its registers are the instruction's, and
// a system that does not save them must not see them used. The call is looked
// up by name because the oldest systems do not have it.
bool CarrylessMultiplyAvailable() {
  typedef BOOL(WINAPI * FeatureQuery)(DWORD);
  FeatureQuery featurePresent = (FeatureQuery)(void*)GetProcAddress(
      GetModuleHandleA("kernel32.dll"), "IsProcessorFeaturePresent");
  if (!featurePresent || !featurePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) return false;
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL);
}
