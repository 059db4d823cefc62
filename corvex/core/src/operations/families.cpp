#include "corvex/operations/families.h"

#include "corvex/operations/capture.h"
#include "corvex/operations/change.h"
#include "corvex/operations/connection.h"
#include "corvex/operations/control.h"
#include "corvex/operations/database.h"
#include "corvex/operations/deletion.h"
#include "corvex/operations/enrolment.h"
#include "corvex/operations/master.h"
#include "corvex/operations/matching.h"
#include "corvex/operations/quality.h"
#include "corvex/operations/firmware.h"
#include "corvex/operations/clock.h"
#include "corvex/operations/log.h"
#include "corvex/operations/options.h"
#include "corvex/operations/records.h"
#include "corvex/operations/userdata.h"

namespace corvex {

std::vector<std::unique_ptr<Family>> makeFamilies()
{
    std::vector<std::unique_ptr<Family>> families;
    families.push_back(std::make_unique<ConnectionFamily>());
    auto quality = std::make_unique<QualityFamily>();
    QualityFamily &q = *quality;
    families.push_back(std::move(quality));
    families.push_back(std::make_unique<MatchingFamily>(q));
    families.push_back(std::make_unique<MasterFamily>(q));
    families.push_back(std::make_unique<EnrolmentFamily>(q));
    families.push_back(std::make_unique<ChangeFamily>(q));
    families.push_back(std::make_unique<DatabaseFamily>());   // before Deletion: its own chains of 34
    families.push_back(std::make_unique<DeletionFamily>());
    auto control = std::make_unique<ControlFamily>();
    ControlFamily &c = *control;
    families.push_back(std::move(control));
    families.push_back(std::make_unique<CaptureFamily>(q, c));
    families.push_back(std::make_unique<FirmwareFamily>());
    families.push_back(std::make_unique<OptionsFamily>());
    families.push_back(std::make_unique<LogFamily>());
    families.push_back(std::make_unique<UserDataFamily>());
    families.push_back(std::make_unique<ClockFamily>());
    families.push_back(std::make_unique<RecordsFamily>());
    return families;
}

} // namespace corvex
