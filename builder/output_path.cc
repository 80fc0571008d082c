/*
 * Checks that an output path can be written without replacing the stub, the input archive or a
 * non-regular file, and without landing inside the folder being archived. Any breach throws
 * BuildError with a message naming the path. CheckOutputPath runs the file checks and then
 * CheckOutsideInput, whose `what` argument ends its message.
 */
#include "builder/output_path.h"

#include <filesystem>

#include "builder/build_error.h"
#include "builder/host_os.h"

namespace fs = std::filesystem;

namespace {

std::string KindOf(PathKind kind) {
  switch (kind) {
    case PathKind::kLink:
      return "a symbolic link";
    case PathKind::kFolder:
      return "a folder";
    case PathKind::kFifo:
      return "a FIFO";
    case PathKind::kDevice:
      return "a device";
    default:
      return "not a regular file";
  }
}

// The error_code overload returns false instead of throwing, so a path that does not exist yet
// never matches.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(PathOf(a), PathOf(b), error);
}

// The output may not exist yet, hence weakly_canonical; the folder must exist. A relative path of
// "out.exe" lies inside, "../x" does not, and the folder itself gives "." and counts as inside.
bool LiesInside(const std::string& path, const std::string& folder) {
  std::error_code error;
  fs::path inner = fs::weakly_canonical(PathOf(path), error);
  fs::path outer = fs::canonical(PathOf(folder), error);
  if (error) return false;
  fs::path relative = inner.lexically_relative(outer);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

void CheckOutsideInput(const std::string& output, const BuildRequest& request,
                       const char* what) {
  std::error_code error;
  if (fs::is_directory(PathOf(request.archivePath), error) &&
      LiesInside(output, request.archivePath)) {
    throw BuildError(output + ": lies inside the input folder " + request.archivePath +
                     ", which would then hold it; "
                     "choose another output " +
                     what);
  }
}

// -o names a new file or a regular file to replace, never the stub, the
// archive or anything inside the folder being archived.
void CheckOutputPath(const BuildRequest& request) {
  const std::string& output = request.outputPath;
  PathFacts facts;
  std::string reason;
  if (!InspectPath(PathOf(output), &facts, &reason)) {
    throw BuildError(output + ": cannot look at the output file (" + reason + ")");
  }
  // A missing output skips the identity checks, but the inside-folder check below still runs,
  // since the new file could be created there.
  if (facts.kind != PathKind::kMissing) {
    if (facts.kind != PathKind::kFile) {
      throw BuildError(output + ": is " + KindOf(facts.kind) +
                       "; -o replaces regular files only");
    }
    if (SameFile(output, request.stubPath)) {
      throw BuildError(output +
                       ": is the stub in use; choose another output "
                       "file");
    }
    if (SameFile(output, request.archivePath)) {
      throw BuildError(output +
                       ": is the input archive; choose another "
                       "output file");
    }
  }
  CheckOutsideInput(output, request, "file");
}
