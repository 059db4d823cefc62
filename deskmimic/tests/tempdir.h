// A fresh folder per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace deskmimic::test {

struct TempDir {
    std::string path;
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "deskmimic-XXXXXX").string();
        path = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

} // namespace deskmimic::test
