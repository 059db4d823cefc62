#include "recorder.h"

#include <cstdio>

namespace simshell {

ByteRecorder::ByteRecorder(const QString &path)
{
    if (path.isEmpty())
        return;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_failed = true;
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

void ByteRecorder::write(const QByteArray &bytes)
{
    if (m_file.isOpen()) {
        m_file.write(bytes);
        m_file.flush();
    }
}

} // namespace simshell
