// "user.dat": the IDs known to the PC, each as "*", four characters and a
// line feed, in the order they were added. The file is read whole, however
// long it is, and every change rewrites it whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

inline constexpr const char *kUserListFile = "user.dat";

namespace userlist {
// The content after adding an ID; unchanged when "*" + ID is present.
std::string add(std::string_view content, std::string_view id);
// The content with the ID's entry cut from its "*" to the next "*" (or the
// end); unchanged when the ID is not there.
std::string remove(std::string_view content, std::string_view id);
bool contains(std::string_view content, std::string_view id);
// The four characters after every "*", in file order (a "*" too near the end
// for four characters gives what there is).
std::vector<std::string> list(std::string_view content);
} // namespace userlist

class UserList {
public:
    explicit UserList(const std::string &folder);
    const std::string &path() const { return m_path; }

    // Missing file: empty list.
    std::vector<std::string> ids() const;
    bool add(std::string_view id, std::string *error = nullptr);
    bool remove(std::string_view id, std::string *error = nullptr);
    // The file becomes a single line feed.
    bool clear(std::string *error = nullptr);

private:
    std::string m_path;
    // The file's content ("" when missing); nullopt when it exists but cannot be read.
    std::optional<std::string> load(std::string *error) const;
};

} // namespace deskmimic
