// Numbers of the texts of the message catalogue. The texts themselves are in
// messages.txt; the build compresses them into the program (resgen).
#pragma once

enum MessageId {
  kMsgIncompleteImage = 0,
  kMsgInsertDisk = 1,
  kMsgInsertLastDisk = 2,
  kMsgNoDiskInDrive = 3,
  kMsgWrongDiskLabel = 4,
  kMsgNoPassword = 5,
  kMsgWrongPassword = 6,
  kMsgOptionNoAuto = 7,
  kMsgSetupTitle = 8,
  kMsgOptionAuto = 9,
  kMsgNeedsWindows95 = 10,
  kMsgAbortQuestion = 11,
  kMsgFileInUse = 12,
  kMsgUnzipAborted = 13,
  kMsgCommandError = 14,
  kMsgChangeFolderError = 15,
  kMsgOverwriteQuestion = 16,
  kMsgNoFolder = 17,
  kMsgTempSuffix = 18,
  kMsgLongNamesWarning = 19,
  kMsgTempAssignment = 20,
  kMsgFilesUnzipped = 21,
  kMsgIntroduction = 22,
  kMsgArchiverName = 23,
  kMsgExtensions = 24,
  kMsgRunAfterLabel = 25,
  kMsgDamagedData = 26,       // reserved number, used for cut or overlong data
  kMsgArchiverMissing = 27,
  kMsgCannotCreateFile = 28,
  kMsgUnsupportedMethod = 29,
  kMsgBadCrc = 30,
  kMsgInvalidHeader = 31,
  kMsgCannotCreateFolder = 32,
  kMsgBadCommandFolder = 33,
  kMsgUnzipping = 34,
  kMsgWriteError = 35,
  kMsgReadError = 36,
  kMsgIoError = 37,
  kMsgHelp = 38,
  kMsgDamagedArchive = 39,
  kMsgUnsafeEntryName = 40,    // reserved number, used for refused names
  kMsgPathTooLong = 41,        // reserved number, used for over-long targets
  kMsgCommandFolderTooLong = 42,  // reserved number, used for AUTO folders
  kMsgNotAuthentic = 43,      // reserved number, used for AES entries
  kMsgNameClash = 44,          // reserved number, used for names made equal
  kMsgInvalidDrive = 45,
  kMsgNoAssociation = 46,
  kMsgTmpAssignment = 47,
  kMsgBrowseTitle = 48,
  kMsgTempFolderName = 49,
  kMsgNameTooLong = 50,
  kMsgThisFile = 51,
  kMainDialogTemplate = 52
};
