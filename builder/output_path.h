// Where the builder may write: never over what it reads, nor into the
// folder it archives, where a second build would pack the first one's output.
#pragma once

#include <string>

#include "builder/make_sfx.h"

// Throws BuildError unless -o names a new file or a regular file to replace
// that is neither the stub nor the input archive, outside the input folder.
void CheckOutputPath(const BuildRequest& request);

// Throws BuildError when `output` (a file, or a spanned set's folder: `what`
// says which) is the input folder or lies inside it.
void CheckOutsideInput(const std::string& output, const BuildRequest& request,
                       const char* what);
