#include "tools/fuzz_harness.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "extract/session.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "platform/ui_scripted.h"
#include "base/abort.h"
#include "base/process_state.h"

namespace fs = std::filesystem;

static std::string g_folder;

// What the folder holds between inputs; anything else was written by a run
// outside its destination.
static const char* const kExpectedFiles[] = {
    "drives", "drives/A", "drives/A/.windows-label", "drives/A/SETUP.EXE",
    "drives/A/SETUP.ZIP"};

static std::string OutputFolder() { return g_folder + "/out"; }

static void RemoveFolder() {
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
}

void StartFuzzProcess() {
  std::string pattern = (fs::temp_directory_path() / "sfx_fuzz.XXXXXX").string();
  if (!mkdtemp(&pattern[0])) {
    perror("mkdtemp");
    exit(1);
  }
  g_folder = pattern;
  atexit(RemoveFolder);
  fs::create_directories(g_folder + "/drives/A");
  std::ofstream(g_folder + "/drives/A/SETUP.EXE");
  fs::create_symlink("SETUP.EXE", g_folder + "/drives/A/SETUP.ZIP");
  CopyText(g_hostDriveRoot, (g_folder + "/drives").c_str(), kHostPathSize);
  CopyText(g_process.programPath, "A:\\SETUP.EXE", kPathBufferSize);
  g_process.password = strdup(kFuzzPassword);
}

void WriteProgramImage(const uint8_t* prefix, size_t prefixSize,
                       const uint8_t* data, size_t size) {
  std::ofstream image(g_folder + "/drives/A/SETUP.EXE", std::ios::binary);
  image.write((const char*)prefix, (std::streamsize)prefixSize);
  image.write((const char*)data, (std::streamsize)size);
}

static int g_diskInDrive;

static void LabelDisk(int number) {
  std::ofstream(g_folder + "/drives/A/.windows-label") << "PKBACK# " << number;
}

// Asked for another disk, the user puts the next one in: the same volume file
// under the next number.
static void InsertNextDisk(const char*, unsigned style) {
  if ((style & 0xF) == kBoxOkCancel) LabelDisk(++g_diskInDrive);
}

// OK and Yes in turn answer every question: a disk prompt reads them as OK
// and Cancel, an overwrite question as No and Yes. Once the script runs out,
// the defaults (Cancel, Abort) end the run.
static void ScriptUser() {
  ResetScriptedUi();
  for (int i = 0; i < kMaxScriptedAnswers; i++)
    ScriptAnswer(i % 2 ? kAnswerYes : kAnswerOk);
  g_ui.onBox = InsertNextDisk;
  g_ui.meterVisible = true;  // so that progress is worked out too
  g_diskInDrive = 1;
  LabelDisk(g_diskInDrive);
}

void BeginRun() {
  ResetSession();
  g_process.overwriteFiles = 0;
  ScriptUser();
  fs::create_directories(OutputFolder());
  UseOutputFolder();
}

void UseOutputFolder() {
  CopyText(g_process.destinationFolder, OutputFolder().c_str(), kPathBufferSize);
}

static void CheckNothingElseWritten() {
  for (const auto& item : fs::recursive_directory_iterator(g_folder)) {
    std::string name = fs::relative(item.path(), g_folder).string();
    bool expected = false;
    for (const char* file : kExpectedFiles) expected |= name == file;
    if (expected) continue;
    fprintf(stderr, "written outside the destination folder: %s\n", name.c_str());
    RemoveFolder();  // a crash skips the exit handlers
    abort();
  }
}

void EndRun() {
  if (g_process.archiveFile) CloseFile(g_process.archiveFile);
  if (g_session.outputFile) CloseFile(g_session.outputFile);
  g_process.archiveFile = g_session.outputFile = 0;
  std::error_code ignored;  // a folder left behind is reported below
  fs::remove_all(OutputFolder(), ignored);
  CheckNothingElseWritten();
}
