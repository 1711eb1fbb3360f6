#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// The whole content of the file at `path`, as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace testing_support
