// The simulated module on any bytes from the line: commands with any data
// reach the user database, enrolment, matching and master mode (a finger is
// on the sensor, the module is in master mode), and nothing reads outside
// what was received.
#include "module.h"

#include "suite/fileio.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace corvex;
    static const auto capture = vexasim::Matcher::capture(
        suite::readFile(std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/101_1.pgm").value_or(""),
        nullptr);
    for (std::uint32_t type : {3u, 52u}) {
        vexasim::ModuleConfig config;
        config.deviceType = type;
        vexasim::Module module(config, {});
        if (capture)
            module.biometrics().place(*capture);
        module.receive(encode(build::enterMaster(type == 52 ? Line::Vexa01 : Line::Vexa10, 3, {})), config.baud);
        module.receive(std::string_view(reinterpret_cast<const char *>(data), size), config.baud);
        if (auto wait = module.captureWait())
            module.captureTimedOut(*wait);
    }
    return 0;
}
