#include "corvex/operations/families.h"

#include "corvex/operations/connection.h"
#include "corvex/operations/firmware.h"
#include "corvex/operations/options.h"

namespace corvex {

std::vector<std::unique_ptr<Family>> makeFamilies()
{
    std::vector<std::unique_ptr<Family>> families;
    families.push_back(std::make_unique<ConnectionFamily>());
    families.push_back(std::make_unique<FirmwareFamily>());
    families.push_back(std::make_unique<OptionsFamily>());
    return families;
}

} // namespace corvex
