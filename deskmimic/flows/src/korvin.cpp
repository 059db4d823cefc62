#include "deskmimic/korvin.h"

#include "suite/fileio.h"

#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace deskmimic {

std::unique_ptr<KorvinLibrary> KorvinLibrary::load(const std::string &programFolder, std::string *error)
{
    std::vector<std::string> candidates;
    if (const char *env = std::getenv("KORVIN_LIBRARY"); env && *env)
        candidates.emplace_back(env);
    else {
        if (!programFolder.empty())
            candidates.push_back(suite::joinPath(programFolder, kKorvinFile));
        candidates.emplace_back(kKorvinFile);
    }
    std::string reasons;
    for (const auto &c : candidates) {
        void *handle = ::dlopen(c.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            reasons += (reasons.empty() ? "" : "; ") + std::string(why ? why : c);
            continue;
        }
        auto fn = reinterpret_cast<Fn>(::dlsym(handle, kKorvinSymbol));
        if (!fn) {
            reasons += (reasons.empty() ? "" : "; ") + c + ": no " + kKorvinSymbol;
            ::dlclose(handle);
            continue;
        }
        return std::unique_ptr<KorvinLibrary>(new KorvinLibrary(handle, fn, c));
    }
    if (error)
        *error = reasons;
    return nullptr;
}

KorvinLibrary::~KorvinLibrary()
{
    ::dlclose(m_handle);
}

int KorvinLibrary::check(char *buffer)
{
    return m_fn(buffer);
}

} // namespace deskmimic
