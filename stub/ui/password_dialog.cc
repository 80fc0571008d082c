#include "ui/password_dialog.h"

#include <string.h>

#include "decode/inflate.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "platform/memory.h"
#include "resources/compressed_resources.h"
#include "resources/control_ids.h"
#include "base/clear_secret.h"
#include "base/report.h"
#include "ui/dialog_support.h"

const int kPasswordTextSize = 256;

// OK keeps the typed text (at most 254 characters) as the password; an empty
// field keeps the dialog open.
static void AcceptPassword(HWND dialog) {
  char text[kPasswordTextSize];
  int length = GetDlgItemTextA(dialog, kPasswordField, text, kPasswordTextSize - 1);
  if (length <= 0) return;
  if (g_process.password) ClearSecret(g_process.password, strlen(g_process.password));
  FreeMemory(g_process.password);
  g_process.password = (char*)AllocateZeroed((size_t)length + 1);
  if (!g_process.password) return;
  memcpy(g_process.password, text, (size_t)length);
  SecureZeroMemory(text, sizeof text);
  EndDialog(dialog, 1);
}

static INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message,
                                           WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      PlaceDialog(dialog);
      return TRUE;
    case WM_SETFONT:
      SetCjkItemFont(dialog, kPasswordField);
      return FALSE;
    case WM_COMMAND:
      if (wParam == IDOK) AcceptPassword(dialog);
      if (wParam == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

uint8_t AskPassword(HWND owner) {
  if (!g_session.entryEncrypted) return 1;
  uint8_t* decoded = (uint8_t*)AllocateZeroed(kPasswordTemplateBufferSize);
  // A fixed text of the program, not one of the catalogue's numbered
  // messages.
  if (!decoded) ReportError("no memory for resources");
  InflateToMemory(kPasswordTemplateStream, kPasswordTemplateStreamLength, decoded,
                  kPasswordTemplateBufferSize);
  // The template is decoded afresh for each showing.
  INT_PTR result = RunTemplateDialog(decoded, kPasswordTemplateBufferSize,
                                     owner, PasswordDialogProc);
  FreeMemory(decoded);
  // A dialog that could not be created at all (-1) stops the run too.
  return result == 1;
}
