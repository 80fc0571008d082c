// Control ids of the program's two dialogs: the templates are laid out with
// them, and the user interface and the tests find the controls by them. The
// Unzip/OK and Close/Cancel buttons have the system's IDOK (1) and
// IDCANCEL (2). Scripts read this file: one "const int kName = id;" a line.
#pragma once

// The main dialog.
const int kIntroductionText = 101;
const int kOverwriteBox = 102;
const int kRunAfterText = 103;
const int kHelpButton = 104;
const int kFolderLabel = 105;
const int kFolderField = 106;
const int kStatusLine = 109;
const int kRunAfterBox = 111;
const int kAboutButton = 112;
const int kArchiverButton = 113;
const int kBrowseButton = 115;
const int kMeter = 201;

// The password dialog.
const int kPasswordText = 401;
const int kPasswordField = 402;
