// One running copy per user: an exclusive lock on a file in the user's
// runtime folder, held while the program runs. The system drops it when
// the process ends, however it ends, so a crash never blocks the next start.
#pragma once

#include <QString>

namespace deskmimic {

class InstanceLock {
public:
    enum class Result { Acquired, AlreadyRunning, CannotCreate };
    // name: the lock's name (the window title); a file derived from it in
    // $XDG_RUNTIME_DIR, else in the temporary folder with the user's id.
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result acquire();
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace deskmimic
