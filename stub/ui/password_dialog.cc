#include "ui/password_dialog.h"

#include <stdlib.h>
#include <string.h>

#include "decode/inflate.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "resources/compressed_resources.h"
#include "base/report.h"
#include "shell/win_state.h"
#include "ui/main_dialog.h"

const int kPasswordField = 402;
const int kPasswordTextSize = 256;

// OK keeps the typed text (at most 254 characters) as the password; an empty
// field keeps the dialog open.
static void AcceptPassword(HWND dialog) {
  char text[kPasswordTextSize];
  int length = GetDlgItemTextA(dialog, kPasswordField, text, kPasswordTextSize - 1);
  if (length <= 0) return;
  free(g_password);
  g_password = (char*)calloc((size_t)length + 1, 1);
  if (!g_password) return;
  memcpy(g_password, text, (size_t)length);
  SecureZeroMemory(text, sizeof text);
  EndDialog(dialog, 1);
}

static INT_PTR CALLBACK PasswordDialogProc(HWND dialog, UINT message,
                                           WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (CjkFontActive()) SendMessageA(dialog, WM_SETFONT, (WPARAM)g_cjkFont, TRUE);
      CentreWindow(dialog);
      return TRUE;
    case WM_SETFONT:
      if (CjkFontActive()) SetItemFont(dialog, kPasswordField, g_cjkFont);
      return FALSE;
    case WM_COMMAND:
      if (wParam == IDOK) AcceptPassword(dialog);
      if (wParam == IDCANCEL) EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

// The template is decoded afresh for each showing, into a buffer that lives
// only as long as the dialog.
static INT_PTR RunPasswordDialog(HWND owner, const uint8_t* decoded) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                              kPasswordTemplateBufferSize);
  void* copy = block ? GlobalLock(block) : 0;
  INT_PTR result = 0;
  if (copy) {
    memcpy(copy, decoded, kPasswordTemplateBufferSize);
    result = DialogBoxIndirectParamA(g_instance, (LPCDLGTEMPLATEA)copy, owner,
                                     PasswordDialogProc, 0);
    GlobalUnlock(block);
  }
  if (block) GlobalFree(block);
  return result;
}

uint8_t AskPassword(HWND owner) {
  if (!g_session.entryEncrypted) return 1;
  uint8_t* decoded = (uint8_t*)calloc(kPasswordTemplateBufferSize, 1);
  if (!decoded) ReportError("no memory for resources");
  InflateToMemory(kPasswordTemplateStream, kPasswordTemplateStreamLength, decoded,
                  kPasswordTemplateBufferSize);
  INT_PTR result = RunPasswordDialog(owner, decoded);
  free(decoded);
  // A dialog that could not be created at all (-1) stops the run too.
  return result == 1;
}
