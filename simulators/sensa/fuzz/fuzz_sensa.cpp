// Requests from a host on any bytes: raw, and each line of the input sent as
// a correctly framed request, so the command handlers see arbitrary
// arguments (uploads, downloads, settings, GPIO, template matching).
#include "deskmimic/frame.h"
#include "sensa.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    sensasim::Options options;
    options.templateBytes = 404;
    sensasim::SensaModule module(options, {}, [] { return std::int64_t{1765620000}; });
    (void)module.receive(bytes);
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        (void)module.receive(deskmimic::encodeFrame(bytes.substr(start, end - start)));
        start = end + 1;
    }
    return 0;
}
