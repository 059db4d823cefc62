// KorvinDLL, the companion library that checks (and may convert) each user
// record before a restore. It is loaded at run time: the file named by
// $KORVIN_LIBRARY, else "libkorvin.so" in the program's folder, else
// "libkorvin.so" wherever the dynamic loader finds it. Its function
// "KorvinCheckRecord" (the Windows library's ordinal 2) takes the record as a
// zero-terminated buffer of the record size, may rewrite it in place, and
// returns 1 when the record is fit to be sent.
#pragma once

#include <memory>
#include <string>

namespace deskmimic {

inline constexpr const char *kKorvinFile = "libkorvin.so";
inline constexpr const char *kKorvinSymbol = "KorvinCheckRecord";

class RecordChecker {
public:
    virtual ~RecordChecker() = default;
    // buffer: the record and a terminating zero; may be rewritten in place.
    virtual int check(char *buffer) = 0;
};

class KorvinLibrary final : public RecordChecker {
public:
    // nullptr with a reason when no library (or no such function) is found.
    static std::unique_ptr<KorvinLibrary> load(const std::string &programFolder, std::string *error = nullptr);
    ~KorvinLibrary() override;
    int check(char *buffer) override;
    const std::string &path() const { return m_path; }

private:
    using Fn = int (*)(char *);
    KorvinLibrary(void *handle, Fn fn, std::string path) : m_handle(handle), m_fn(fn), m_path(std::move(path)) {}
    void *m_handle;
    Fn m_fn;
    std::string m_path;
};

} // namespace deskmimic
