#include "deskmimic/pcident.h"

#include "deskmimic/replies.h"
#include "deskmimic/settings.h"

#include <algorithm>

namespace deskmimic {

TemplateCache::TemplateCache(const std::string &workingFolder) : m_folder(workingFolder) {}

void TemplateCache::refresh(int recordSize, const std::function<void(const std::string &)> &skipped)
{
    if (recordSize != m_recordSize) {
        m_entries.clear();
        m_recordSize = recordSize;
    }
    // Both lists are sorted by name: walk them side by side.
    std::vector<Entry> old = std::move(m_entries);
    m_entries.clear();
    auto kept = old.begin();
    for (auto &file : m_folder.scan()) {
        while (kept != old.end() && kept->file.name < file.name)
            ++kept;
        if (kept != old.end() && kept->file == file) {
            m_entries.push_back(std::move(*kept++));
            continue;
        }
        Entry e;
        e.file = std::move(file);
        std::string error;
        auto record = m_folder.readRecord(e.file.name, static_cast<std::size_t>(recordSize), &error);
        ++m_loads;
        if (record) {
            e.master = (*record)[2];
            e.id = record->substr(3, 4);
            e.templ = *fromHex(std::string_view(*record).substr(kRecordHeader));
        } else if (skipped) {
            skipped(m_folder.filePath(e.file.name) + " skipped: " + error);
        }
        m_entries.push_back(std::move(e));
    }
}

PcIdentification identifyOnPc(std::string_view data, int recordSize, TemplateCache &cache, Matcher &matcher)
{
    PcIdentification out;
    auto uploaded = parseUploadedTemplate(data);
    if (uploaded && uploaded->encrypted) {
        out.status.push_back("[C&U] F : Encrypted Data");
        return out;
    }
    const std::size_t bytes = static_cast<std::size_t>(templateBytesFor(recordSize));
    if (bytes != kTemplate404 && bytes != kTemplate9052) {
        out.status.push_back("[C&U] F : Template Size Not Supported");
        return out;
    }
    std::string_view hex = uploaded ? std::string_view(uploaded->hex) : std::string_view{};
    auto received = fromHex(hex.substr(0, std::min(hex.size(), bytes * 2)));
    if (!received || received->size() != bytes) {
        out.status.push_back("[C&U] F : Invalid Template");
        return out;
    }
    out.status.push_back("[C&U] Upload Successfully");
    cache.refresh(recordSize, [&](const std::string &m) { out.messages.push_back(m); });
    if (cache.entries().empty()) {
        out.status.push_back("[C&U] F : No User Data");
        return out;
    }
    for (const auto &e : cache.entries()) {
        if (e.templ.size() != bytes)
            continue;
        int score = bytes == kTemplate404 ? matcher.compare404(e.templ.data(), received->data())
                                          : matcher.compare9052(e.templ.data(), received->data());
        if (score > 0) {
            out.found = true;
            out.id = e.id;
            out.master = e.master;
            out.status.push_back("Id. at Emul. S : " + e.id + (e.master == '0' ? " (M)" : " (U)"));
            return out;
        }
    }
    out.status.push_back("Id. Failed at Emulator.");
    return out;
}

} // namespace deskmimic
