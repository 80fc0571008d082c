/*
 * Runs the program's modal dialogs from templates copied into movable global memory. Each dialog
 * is placed at WM_INITDIALOG: it gets the CJK font when that font is active, then it is centred on
 * the screen.
 */
#include "ui/dialog_support.h"

#include <string.h>

#include "shell/win_state.h"

INT_PTR RunTemplateDialog(const void* dialogTemplate, uint32_t size,
                          HWND owner, DLGPROC procedure) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  void* copy = block ? GlobalLock(block) : 0;
  INT_PTR result = 0;
  if (copy) {
    memcpy(copy, dialogTemplate, size);
    result = DialogBoxIndirectParamA(g_win32.instance, (LPCDLGTEMPLATEA)copy,
                                     owner, procedure, 0);
    GlobalUnlock(block);
  }
  // Freed after the dialog ends, and also when the lock failed; the result then stays 0.
  if (block) GlobalFree(block);
  return result;
}

static void CentreWindow(HWND window) {
  RECT frame;
  GetWindowRect(window, &frame);
  // The screen width minus the window width, halved: a 200-pixel-wide window on a 1024-pixel
  // screen goes to x 412.
  int x = (GetSystemMetrics(SM_CXSCREEN) + frame.left - frame.right) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) + frame.top - frame.bottom) / 2;
  SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlaceDialog(HWND dialog) {
  if (CjkFontActive())
    SendMessageA(dialog, WM_SETFONT, (WPARAM)g_win32.cjkFont, TRUE);
  CentreWindow(dialog);
}

void SetCjkItemFont(HWND dialog, int id) {
  if (!CjkFontActive()) return;
  HWND item = GetDlgItem(dialog, id);
  if (item) SendMessageA(item, WM_SETFONT, (WPARAM)g_win32.cjkFont, TRUE);
}
