// Whole-file reads and writes. A write goes to a temporary file beside the
// target and is renamed over it, so a failure never leaves a half-written or
// lost file.
#pragma once

#include "suite/fileerror.h"

#include <optional>
#include <string>
#include <string_view>

namespace suite {

std::optional<std::string> readFile(const std::string &path, std::string *error = nullptr);
bool writeFileAtomic(const std::string &path, std::string_view bytes, std::string *error = nullptr);
bool fileExists(const std::string &path);

// The same, telling what failed apart from its wording (see fileerror.h).
std::optional<std::string> readFile(const std::string &path, FileError &error);
bool writeFileAtomic(const std::string &path, std::string_view bytes, FileError &error);

// Whether a whole-file write of `path` can start: the temporary file the
// write would use is created in the path's folder and removed again. Checked
// before anything is done that cannot be undone when the write then fails.
bool probeWritable(const std::string &path, FileError &error);
bool probeWritable(const std::string &path, std::string *error = nullptr);

// Folder part of a path ("" when there is none) and the path joined to a
// folder. Both accept '/' and '\' as separators.
std::string folderOf(const std::string &path);
bool hasFolderPart(std::string_view path);
std::string joinPath(const std::string &folder, const std::string &name);

} // namespace suite
