// The file side of a core, behind an interface: the programs hand their
// cores the real file system, tests an in-memory one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace suite {

class Files {
public:
    virtual ~Files() = default;
    virtual std::optional<std::string> read(const std::string &path, std::string *error) = 0;
    // Whole file, through a temporary file and a rename.
    virtual bool write(const std::string &path, std::string_view bytes, std::string *error) = 0;
    virtual bool exists(const std::string &path) = 0;
};

class DiskFiles final : public Files {
public:
    std::optional<std::string> read(const std::string &path, std::string *error) override;
    bool write(const std::string &path, std::string_view bytes, std::string *error) override;
    bool exists(const std::string &path) override;
};

class MemoryFiles final : public Files {
public:
    std::optional<std::string> read(const std::string &path, std::string *error) override;
    bool write(const std::string &path, std::string_view bytes, std::string *error) override;
    bool exists(const std::string &path) override;

    std::map<std::string, std::string> files;
    std::map<std::string, bool> failWrites;  // paths whose writes fail
    int writes = 0;
};

} // namespace suite
