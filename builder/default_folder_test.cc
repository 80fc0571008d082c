/*
 * Table tests for FolderVariables and FolderNeedsAdministrator, and a sequence of
 * DescribeDefaultFolder calls. Every table case prints its folder when it fails.
 */
#include "builder/default_folder.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(FolderVariables, NamesBetweenPairsOfPercentSigns) {
  struct Case { const char* folder; Names names; } cases[] = {
      {"C:\\Acme", {}},
      {"%TEMP%\\Acme", {"TEMP"}},
      {"%ProgramFiles%\\%Company%\\%TEMP%", {"ProgramFiles", "Company", "TEMP"}},
      {"%TEMP%\\%TEMP%", {"TEMP"}},
      {"C:\\100%\\x", {}},
      {"C:\\%%TEMP%", {"TEMP"}},
      {"C:\\50% off\\%TEMP%", {" off\\"}},  // as the system reads it
  };
  for (const auto& c : cases) EXPECT_EQ(FolderVariables(c.folder), c.names) << c.folder;
}

TEST(FolderNeedsAdministrator, ProgramFilesAndWindowsOnly) {
  struct Case { const char* folder; bool needs; } cases[] = {
      {"C:\\Program Files\\Acme", true},
      {"d:/program files (x86)/Acme", true},
      {"C:\\WINDOWS\\Acme", true},
      {"%ProgramFiles%\\Acme", true},
      {"%programfiles(x86)%\\Acme", true},
      {"%SystemRoot%\\Acme", true},
      {"%windir%", true},
      {"C:\\Program Files Old\\Acme", false},
      {"C:\\Acme\\Program Files", false},
      {"%TEMP%\\Acme", false},
      {"%LOCALAPPDATA%\\Programs\\Acme", false},
      {"Program Files\\Acme", false},  // relative: below the program's folder
      {"%ProgramFiles", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderNeedsAdministrator(c.folder), c.needs) << c.folder;
}

TEST(DescribeDefaultFolder, NotesVariablesAndWarnsWithoutElevate) {
  Names notes, warnings;
  DescribeDefaultFolder("%ProgramFiles%\\Acme", false, &notes, &warnings);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("variable %ProgramFiles%,"), std::string::npos) << notes[0];
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("--elevate"), std::string::npos) << warnings[0];

  // Both lists are cleared because the previous call filled both.
  notes.clear(), warnings.clear();
  // Elevated, so Program Files earns no warning; the two variables give the plural note.
  DescribeDefaultFolder("C:\\Program Files\\%A%\\%B%", true, &notes, &warnings);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("variables %A%, %B%,"), std::string::npos) << notes[0];
  EXPECT_TRUE(warnings.empty());

  notes.clear();
  DescribeDefaultFolder("C:\\Acme", false, &notes, &warnings);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
