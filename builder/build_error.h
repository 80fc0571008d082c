// The one way the builder reports a refused input or a failed step.
#pragma once

#include <stdexcept>
#include <string>

// Thrown with a complete, user-facing sentence (no program-name prefix).
struct BuildError : std::runtime_error {
  explicit BuildError(const std::string& message)
      : std::runtime_error(message) {}
};
