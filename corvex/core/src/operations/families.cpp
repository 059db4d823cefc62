#include "corvex/operations/families.h"

#include "corvex/operations/connection.h"
#include "corvex/operations/firmware.h"
#include "corvex/operations/clock.h"
#include "corvex/operations/log.h"
#include "corvex/operations/options.h"
#include "corvex/operations/userdata.h"

namespace corvex {

std::vector<std::unique_ptr<Family>> makeFamilies()
{
    std::vector<std::unique_ptr<Family>> families;
    families.push_back(std::make_unique<ConnectionFamily>());
    families.push_back(std::make_unique<FirmwareFamily>());
    families.push_back(std::make_unique<OptionsFamily>());
    families.push_back(std::make_unique<LogFamily>());
    families.push_back(std::make_unique<UserDataFamily>());
    families.push_back(std::make_unique<ClockFamily>());
    return families;
}

} // namespace corvex
