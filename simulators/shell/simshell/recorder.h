// Writes every byte that crosses the line to a file, for tests.
#pragma once

#include <QFile>
#include <QString>

namespace simshell {

class ByteRecorder {
public:
    // An empty path records nothing.
    explicit ByteRecorder(const QString &path);
    void write(const QByteArray &bytes);
    bool failed() const { return m_failed; }

private:
    QFile m_file;
    bool m_failed = false;
};

} // namespace simshell
