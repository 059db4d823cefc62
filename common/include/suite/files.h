// The file side of a core, behind an interface: the programs hand their
// cores the real file system, tests an in-memory one.
#pragma once

#include <map>
#include <optional>
#include <set>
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
    // Whether a write of `path` can start (its temporary file can be created
    // in the path's folder). A file system that cannot tell says yes.
    virtual bool probeWrite(const std::string & /*path*/, std::string * /*error*/) { return true; }
};

class DiskFiles final : public Files {
public:
    // The language of the error texts: the module tools speak English, the
    // collector programs Portuguese.
    enum class Wording { English, Portuguese };
    explicit DiskFiles(Wording wording = Wording::English) : m_wording(wording) {}
    std::optional<std::string> read(const std::string &path, std::string *error) override;
    bool write(const std::string &path, std::string_view bytes, std::string *error) override;
    bool exists(const std::string &path) override;
    bool probeWrite(const std::string &path, std::string *error) override;

private:
    Wording m_wording;
};

class MemoryFiles final : public Files {
public:
    std::optional<std::string> read(const std::string &path, std::string *error) override;
    bool write(const std::string &path, std::string_view bytes, std::string *error) override;
    bool exists(const std::string &path) override;
    bool probeWrite(const std::string &path, std::string *error) override;

    std::map<std::string, std::string> files;
    std::map<std::string, bool> failWrites;  // paths whose writes fail
    std::set<std::string> readOnlyFolders;   // folders where nothing can be written
    int writes = 0;
};

} // namespace suite
