// The module's fingerprint database: one record per enrolled ID with its
// password, its authority and the templates of one or two fingers (404-byte
// form; the Vexa10 line sends them as 400 bytes). Kept in enrolment order.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace vexasim {

struct UserRecord {
    std::string id;
    std::string password;
    bool master = false;
    // Templates per finger (two scans each); the second finger is empty in
    // template mode 2.
    std::array<std::vector<std::string>, 2> fingers;
};

class UserDatabase {
public:
    enum class Which { All = 0, Users = 1, Masters = 2 };

    explicit UserDatabase(std::size_t capacity = 500) : m_capacity(capacity) {}

    std::size_t count() const { return m_records.size(); }
    std::size_t masterCount() const;
    bool full() const { return m_records.size() >= m_capacity; }
    const std::vector<UserRecord> &records() const { return m_records; }
    // IDs in database order, optionally the masters only.
    std::vector<std::string> list(bool mastersOnly = false) const;

    const UserRecord *find(const std::string &id) const;
    // Adds a record or replaces the one of its ID; false when the database
    // is full (a replacement always fits).
    bool write(UserRecord record);
    bool remove(const std::string &id);
    bool setPrivilege(const std::string &id, bool master);
    void removeAll(Which which);
    // The smallest positive number not used as an ID, as text.
    std::string freeId() const;

    // Fingers per user: template mode 2 is one finger, anything else two.
    int templateMode = 2;

private:
    std::size_t m_capacity;
    std::vector<UserRecord> m_records;
};

} // namespace vexasim
