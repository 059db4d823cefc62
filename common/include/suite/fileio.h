// Whole-file reads and writes. A write goes to a temporary file beside the
// target and is renamed over it, so a failure never leaves a half-written or
// lost file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace suite {

std::optional<std::string> readFile(const std::string &path, std::string *error = nullptr);
bool writeFileAtomic(const std::string &path, std::string_view bytes, std::string *error = nullptr);
bool fileExists(const std::string &path);

// Folder part of a path ("" when there is none) and the path joined to a
// folder. Both accept '/' and '\' as separators.
std::string folderOf(const std::string &path);
bool hasFolderPart(std::string_view path);
std::string joinPath(const std::string &folder, const std::string &name);

} // namespace suite
