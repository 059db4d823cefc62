#include "corvex/operations/families.h"

#include "corvex/operations/capture.h"
#include "corvex/operations/change.h"
#include "corvex/operations/connection.h"
#include "corvex/operations/control.h"
#include "corvex/operations/deletion.h"
#include "corvex/operations/enrolment.h"
#include "corvex/operations/master.h"
#include "corvex/operations/matching.h"
#include "corvex/operations/quality.h"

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
    families.push_back(std::make_unique<DeletionFamily>());
    auto control = std::make_unique<ControlFamily>();
    ControlFamily &c = *control;
    families.push_back(std::move(control));
    families.push_back(std::make_unique<CaptureFamily>(q, c));
    return families;
}

} // namespace corvex
