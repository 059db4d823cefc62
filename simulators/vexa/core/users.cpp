#include "users.h"

#include <algorithm>

namespace vexasim {

std::size_t UserDatabase::masterCount() const
{
    return static_cast<std::size_t>(std::count_if(m_records.begin(), m_records.end(),
                                                  [](const UserRecord &r) { return r.master; }));
}

std::vector<std::string> UserDatabase::list(bool mastersOnly) const
{
    std::vector<std::string> ids;
    for (const UserRecord &r : m_records)
        if (!mastersOnly || r.master)
            ids.push_back(r.id);
    return ids;
}

const UserRecord *UserDatabase::find(const std::string &id) const
{
    for (const UserRecord &r : m_records)
        if (r.id == id)
            return &r;
    return nullptr;
}

bool UserDatabase::write(UserRecord record)
{
    for (UserRecord &r : m_records)
        if (r.id == record.id) {
            r = std::move(record);
            return true;
        }
    if (full())
        return false;
    m_records.push_back(std::move(record));
    return true;
}

bool UserDatabase::remove(const std::string &id)
{
    const auto it = std::find_if(m_records.begin(), m_records.end(), [&](const UserRecord &r) { return r.id == id; });
    if (it == m_records.end())
        return false;
    m_records.erase(it);
    return true;
}

bool UserDatabase::setPrivilege(const std::string &id, bool master)
{
    for (UserRecord &r : m_records)
        if (r.id == id) {
            r.master = master;
            return true;
        }
    return false;
}

void UserDatabase::removeAll(Which which)
{
    std::erase_if(m_records, [which](const UserRecord &r) {
        return which == Which::All || (which == Which::Masters) == r.master;
    });
}

std::string UserDatabase::freeId() const
{
    for (unsigned n = 1;; ++n) {
        const std::string id = std::to_string(n);
        if (!find(id))
            return id;
    }
}

} // namespace vexasim
