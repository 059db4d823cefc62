// Identification on the PC of a template the module captured and uploaded
// (capture and upload, codes 29 and 30) against the template files in
// "Data". The decoded templates stay in memory; each identification re-reads
// only the files that appeared or changed since the last one.
#pragma once

#include "deskmimic/biometrics.h"
#include "deskmimic/records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace deskmimic {

class TemplateCache {
public:
    explicit TemplateCache(const std::string &workingFolder);

    struct Entry {
        TemplateFolder::FileInfo file;
        char master = '1';
        std::string id;
        std::vector<std::uint8_t> templ;   // empty when the file was skipped
    };

    // Brings the memory copy in line with the folder for this record size.
    // `skipped` hears of each file that is (re)read and unfit, with a reason.
    void refresh(int recordSize, const std::function<void(const std::string &)> &skipped = {});
    const std::vector<Entry> &entries() const { return m_entries; }
    // Files read (decoded) since the cache was made.
    long long loads() const { return m_loads; }
    const TemplateFolder &folder() const { return m_folder; }

private:
    TemplateFolder m_folder;
    int m_recordSize = -1;
    std::vector<Entry> m_entries;  // sorted by name
    long long m_loads = 0;
};

struct PcIdentification {
    // Status lines in the order shown; the last one stands.
    std::vector<std::string> status;
    // Message-box texts (template files that were skipped).
    std::vector<std::string> messages;
    bool found = false;
    std::string id;
    char master = '1';
};

// The reply data of codes 29 and 30 (after "OK,": the encryption flag, ",",
// the template as hex) identified against the cache.
PcIdentification identifyOnPc(std::string_view replyData, int recordSize, TemplateCache &cache, Matcher &matcher);

} // namespace deskmimic
