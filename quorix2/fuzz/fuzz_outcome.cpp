// What the collector program prints is read back for the operator's line:
// any output, for a collection or not, gives one line and never fails.
#include "quorix2/runs.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    quorix2::FinishedRun run;
    run.code = data[0] & 1 ? 111 : 15;
    run.collector = 5;
    run.status = data[0] >> 1;
    run.output.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string line = quorix2::outcomeSummary(run, data[0] & 2 ? "/opt/quorix" : "");
    if (line.rfind(quorix2::operationName(run.code) + " do coletor 5: ", 0) != 0)
        std::abort();
    return 0;
}
