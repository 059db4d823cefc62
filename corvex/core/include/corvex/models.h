// The eight module models as data: what sets them apart is a row of this
// table, not a class of its own. Operations read the row (or its line) where
// the models differ.
#pragma once

#include "corvex/commands.h"

#include <cstdint>
#include <span>
#include <string>

namespace corvex {

struct Model {
    const char *name;            // menu item and "Device Type: " text
    std::uint32_t deviceType;
    Line line;
    int imageWidth;
    int imageHeight;
    const char *title;           // window title
    const char *idleText;        // reply to Cancel when the module is idle

    // Where models of one line still differ.
    bool passwordVerifyPrompt;   // "Type your ID and Password..." for password verification
    bool verifyGroupA;           // Vexa10-HV, Vexa10-LV, Vexa1030 (else Vexa3030/3040 on the Vexa10 line)
    bool enrolLiftStepText;      // the "Lift your fingertip." step text
    bool deleteReplyAlt;         // Vexa10-LV and Vexa1030 share a delete reply of their own
    bool pagedFingerprintList;   // command 48 pages; else the whole list in one reply
    bool pagedMasterList;        // command 49 pages; else the whole list in one reply
    bool recordTransfer;         // record upload and download in the database manager
    bool longInstantVerifyTexts; // "Instant verification failed." (else "Instant verify failed.")
    bool cancelUsesResultTable;  // Cancel reply other than idle: result table (else "Error!!!")

    int imageSize() const { return imageWidth * imageHeight; }
    bool vexa01() const { return line == Line::Vexa01; }
};

std::span<const Model> models();   // in menu order
// nullptr for a DeviceType outside the eight.
const Model *findModel(std::uint32_t deviceType);

constexpr const char *kUnsupportedDevice = "Unsupported Device!!!";

} // namespace corvex
