// What the builder can tell about a default folder before any system has
// seen it: the environment variables the stub expands where it runs, and
// whether a standard user could write there at all.
#pragma once

#include <string>
#include <vector>

// The names between pairs of '%' (as ExpandEnvironmentStrings reads them:
// "%%" and an unpaired '%' name nothing), in order, each once.
std::vector<std::string> FolderVariables(const std::string& folder);

// True when the folder lies where Windows lets only administrators create
// folders: below Program Files (x86 or not), the Windows folder, or a
// variable that names one of them (compared without case).
bool FolderNeedsAdministrator(const std::string& folder);

// The notes and warnings a default folder earns: the variables it names, and
// a warning when it needs an administrator and `elevated` is false.
void DescribeDefaultFolder(const std::string& folder, bool elevated,
                           std::vector<std::string>* notes,
                           std::vector<std::string>* warnings);
