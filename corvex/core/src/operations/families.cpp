#include "corvex/operations/families.h"

#include "corvex/operations/connection.h"
#include "corvex/operations/firmware.h"

namespace corvex {

std::vector<std::unique_ptr<Family>> makeFamilies()
{
    std::vector<std::unique_ptr<Family>> families;
    families.push_back(std::make_unique<ConnectionFamily>());
    families.push_back(std::make_unique<FirmwareFamily>());
    return families;
}

} // namespace corvex
