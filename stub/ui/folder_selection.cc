#include "ui/folder_selection.h"

#include "extract/paths.h"
#include "payload/catalogue.h"
#include "platform/platform.h"
#include "resources/control_ids.h"
#include "base/process_state.h"
#include "shell/win_state.h"

static_assert(kPathBufferSize >= MAX_PATH,
              "the shell writes up to MAX_PATH characters");

// Both environment candidates are taken as they stand. A value too long for
// the buffer fails the candidate rather than being cut into another path.
static bool TakeEnvironmentFolder(const char* name, char* candidate) {
  DWORD length = GetEnvironmentVariableA(name, candidate, kPathBufferSize);
  return length != 0 && length < (DWORD)kPathBufferSize && candidate[0] &&
         !FolderHasUnsupportedChars(candidate);
}

// The Windows folder's TEMP folder, created when nothing of that name is
// there; a file of that name fails the candidate.
static bool TakeWindowsTempFolder(char* candidate) {
  const UINT kWindowsFolderSize = 250;
  UINT length = GetWindowsDirectoryA(candidate, kWindowsFolderSize);
  if (length == 0 || length >= kWindowsFolderSize) return false;
  AppendSeparator(candidate, kPathBufferSize);
  AppendText(candidate, MessageText(kMsgTempFolderName), kPathBufferSize);
  bool isFolder = false;
  if (PathExists(candidate, &isFolder)) {
    if (!isFolder) return false;
  } else if (!CreateFolder(candidate)) {
    return false;
  }
  return !FolderHasUnsupportedChars(candidate);
}

bool FindDefaultFolder(char* destination) {
  char candidate[kPathBufferSize];
  if (!TakeEnvironmentFolder("TMP", candidate) &&
      !TakeEnvironmentFolder("TEMP", candidate) &&
      !TakeWindowsTempFolder(candidate))
    return false;
  TrimTrailingBackslash(candidate);
  CopyText(destination, candidate, kPathBufferSize);
  return true;
}

void ChooseFolder(HWND dialog) {
  LPMALLOC allocator;
  if (g_win32.getShellMalloc(&allocator) != S_OK) return;
  char displayName[MAX_PATH];
  BROWSEINFOA browse = {};
  browse.hwndOwner = dialog;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = MessageText(kMsgBrowseTitle);
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  LPITEMIDLIST chosen = g_win32.browseForFolder(&browse);
  if (chosen) {
    // Unzip takes the folder from the field when a run starts.
    char folder[kPathBufferSize];
    if (g_win32.pathFromIdList(chosen, folder))
      SetDlgItemTextA(dialog, kFolderField, folder);
    allocator->Free(chosen);
  }
  allocator->Release();
}
