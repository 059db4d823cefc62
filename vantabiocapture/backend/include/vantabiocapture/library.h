// A back end's shared library, found and loaded at run time so that a
// vendor's library or a stand-in can be dropped in without rebuilding.
//
// Where a back end is looked for, first hit wins:
//   1. the file named by its environment variable, when that is set;
//   2. its file name in the program's folder;
//   3. its file name on the system's library search path.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vbc {

struct BackendName {
    const char *variable;  // "VANTABIOCAPTURE_QUILLBSP"
    const char *file;      // "libquillbsp.so"
};

inline constexpr BackendName kQuillBsp{"VANTABIOCAPTURE_QUILLBSP", "libquillbsp.so"};
inline constexpr BackendName kSfr300{"VANTABIOCAPTURE_SFR300", "libsfr300.so"};

class SharedLibrary {
public:
    // The library, or null with the reason in `failure`.
    static std::unique_ptr<SharedLibrary> load(const BackendName &name, const std::string &programFolder,
                                               std::string *failure);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    const std::string &path() const { return m_path; }
    // The address of an exported function, or null.
    void *symbol(const char *name) const;

    // Points `target` at the exported function `name`; false, with the
    // missing name in `failure`, when there is none.
    template <typename Fn>
    bool bind(const char *name, Fn &target, std::string *failure) const
    {
        void *p = symbol(name);
        if (!p) {
            if (failure)
                *failure = m_path + ": no function " + name;
            return false;
        }
        target = reinterpret_cast<Fn>(p);
        return true;
    }

private:
    SharedLibrary(void *handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    void *m_handle;
    std::string m_path;
};

// The places tried for a back end, in order.
std::vector<std::string> backendCandidates(const BackendName &name, const std::string &programFolder);

} // namespace vbc
