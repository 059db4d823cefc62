#include "vantabiocapture/library.h"

#include <cstdlib>
#include <dlfcn.h>

namespace vbc {

std::vector<std::string> backendCandidates(const BackendName &name, const std::string &programFolder)
{
    const char *override = std::getenv(name.variable);
    if (override && *override)
        return {override};
    std::vector<std::string> out;
    if (!programFolder.empty())
        out.push_back(programFolder + (programFolder.back() == '/' ? "" : "/") + name.file);
    out.emplace_back(name.file);  // the system's search path
    return out;
}

std::unique_ptr<SharedLibrary> SharedLibrary::load(const BackendName &name, const std::string &programFolder,
                                                   std::string *failure)
{
    std::string reasons;
    for (const std::string &candidate : backendCandidates(name, programFolder)) {
        void *handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, candidate));
        const char *why = ::dlerror();
        if (!reasons.empty())
            reasons += "; ";
        reasons += why ? why : candidate;
    }
    if (failure)
        *failure = reasons;
    return nullptr;
}

SharedLibrary::~SharedLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

void *SharedLibrary::symbol(const char *name) const
{
    return ::dlsym(m_handle, name);
}

} // namespace vbc
