#include "deskmimic/userlist.h"

#include "suite/fileio.h"

namespace deskmimic {

namespace userlist {

namespace {
std::size_t find(std::string_view content, std::string_view id)
{
    std::string needle = "*" + std::string(id);
    return content.find(needle);
}
} // namespace

bool contains(std::string_view content, std::string_view id)
{
    return find(content, id) != std::string_view::npos;
}

std::string add(std::string_view content, std::string_view id)
{
    std::string out(content);
    if (!contains(content, id)) {
        out += '*';
        out += id;
        out += '\n';
    }
    return out;
}

std::string remove(std::string_view content, std::string_view id)
{
    std::size_t at = find(content, id);
    if (at == std::string_view::npos)
        return std::string(content);
    std::size_t next = content.find('*', at + 1);
    std::string out(content.substr(0, at));
    if (next != std::string_view::npos)
        out += content.substr(next);
    return out;
}

std::vector<std::string> list(std::string_view content)
{
    std::vector<std::string> ids;
    for (std::size_t at = content.find('*'); at != std::string_view::npos; at = content.find('*', at + 1))
        ids.emplace_back(content.substr(at + 1, 4));
    return ids;
}

} // namespace userlist

UserList::UserList(const std::string &folder) : m_path(suite::joinPath(folder, kUserListFile)) {}

std::optional<std::string> UserList::load(std::string *error) const
{
    if (!suite::fileExists(m_path))
        return std::string();
    return suite::readFile(m_path, error);
}

std::vector<std::string> UserList::ids() const
{
    auto content = load(nullptr);
    return content ? userlist::list(*content) : std::vector<std::string>{};
}

bool UserList::add(std::string_view id, std::string *error)
{
    auto content = load(error);
    if (!content)
        return false;  // never replace a file that could not be read
    std::string updated = userlist::add(*content, id);
    if (updated == *content && suite::fileExists(m_path))
        return true;
    return suite::writeFileAtomic(m_path, updated, error);
}

bool UserList::remove(std::string_view id, std::string *error)
{
    auto content = load(error);
    if (!content)
        return false;
    std::string updated = userlist::remove(*content, id);
    if (updated == *content)
        return true;
    return suite::writeFileAtomic(m_path, updated, error);
}

bool UserList::clear(std::string *error)
{
    return suite::writeFileAtomic(m_path, "\n", error);
}

} // namespace deskmimic
