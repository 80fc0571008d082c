/*
 * Describes the main and password dialogs as layouts that LayOutDialogTemplate turns into
 * templates. Both share one style and an 8-point font, and their controls use the ids shared with
 * the interface. In the main dialog the status line and the meter cover the same strip at the
 * bottom.
 */
#include "resources/dialogs.h"

#include <stddef.h>

#include "resources/control_ids.h"

namespace {

// These are modal popups with a caption and a system menu. kDsSetFont makes the header carry the
// point size and the face name below.
const uint32_t kDialogStyle = kWsPopup | kWsVisible | kWsCaption | kWsSysMenu |
                              kDsModalFrame | kDsSetFont | kDs3dLook;
const uint16_t kPointSize = 8;
const char kFontName[] = "MS Sans Serif";
// These are the system's IDOK and IDCANCEL values, so the default button and Close answer as OK
// and Cancel.
const uint16_t kIdOk = 1;
const uint16_t kIdCancel = 2;

// Template order is tab order. The meter is the program's own class;
// class names compare without regard to case, so "meter" finds "Meter".
const ControlLayout kMainControls[] = {
  {kIntroductionText, kClassStatic, 0, "", kWsGroup | kSsLeft | kSsNoPrefix,
   6, 6, 162, 24},
  {kFolderLabel, kClassStatic, 0, "Unzip to &folder: ", kWsGroup | kSsLeft,
   6, 32, 74, 8},
  {kFolderField, kClassEdit, 0, "",
   kWsBorder | kWsTabStop | kEsLeft | kEsAutoHScroll, 6, 40, 108, 12},
  {kBrowseButton, kClassButton, 0, "&Browse...", kWsTabStop | kBsPushButton,
   118, 39, 50, 14},
  {kOverwriteBox, kClassButton, 0, "&Overwrite files without prompting",
   kWsTabStop | kBsAutoCheckBox, 6, 56, 161, 10},
  {kRunAfterBox, kClassButton, 0, "", kWsTabStop | kBsAutoCheckBox,
   6, 70, 166, 10},
  {kIdOk, kClassButton, 0, "&Unzip", kWsTabStop | kBsDefPushButton,
   174, 6, 50, 14},
  {kArchiverButton, kClassButton, 0, "Run &Tarvex",
   kWsTabStop | kBsPushButton, 174, 24, 50, 14},
  {kIdCancel, kClassButton, 0, "&Close", kWsTabStop | kBsPushButton,
   174, 42, 50, 14},
  {kAboutButton, kClassButton, 0, "&About", kWsTabStop | kBsPushButton,
   174, 60, 50, 14},
  {kHelpButton, kClassButton, 0, "&Help", kWsTabStop | kBsPushButton,
   174, 78, 50, 14},
  {kRunAfterText, kClassStatic, 0, "", kWsGroup | kSsLeft | kSsNoPrefix,
   17, 82, 153, 8},
  {kStatusLine, kClassStatic, 0, "", kWsGroup | kSsCenter | kSsNoPrefix,
   0, 101, 230, 8},
  {kMeter, 0, "meter", "", kWsBorder, 6, 98, 218, 12},
};

// The OK and Cancel buttons sit side by side with 35 units of margin on each side of the 186-unit
// width. The edit field's password style masks what is typed.
const ControlLayout kPasswordControls[] = {
  {kPasswordText, kClassStatic, 0,
   "This self-extracting Zip file is password protected.\n\n"
   "Please type the &password:",
   kWsGroup | kSsLeft, 6, 6, 174, 24},
  {kPasswordField, kClassEdit, 0, "",
   kWsBorder | kWsTabStop | kEsLeft | kEsPassword | kEsAutoHScroll,
   6, 38, 174, 12},
  {kIdOk, kClassButton, 0, "OK", kWsTabStop | kBsDefPushButton,
   35, 56, 50, 14},
  {kIdCancel, kClassButton, 0, "Cancel", kWsTabStop | kBsPushButton,
   101, 56, 50, 14},
};

// Counts array elements at compile time, so adding a control updates controlCount; the count is
// narrowed to 16 bits.
template <typename T, size_t n>
constexpr uint16_t CountOf(const T (&)[n]) { return n; }

}  // namespace

// The title is set at run time.
const DialogLayout kMainDialog = {
  kDialogStyle, 94, 23, 230, 114, "", kPointSize, kFontName,
  kMainControls, CountOf(kMainControls)};

// Unlike the main dialog, whose empty title is filled in at run time, this one carries its whole
// caption in the template.
const DialogLayout kPasswordDialog = {
  kDialogStyle, 71, 71, 186, 76, "Tarvex Self-Extractor - Password",
  kPointSize, kFontName, kPasswordControls, CountOf(kPasswordControls)};
