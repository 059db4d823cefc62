// The two reader back ends as the capture sequences use them. The program
// reaches them through shared libraries loaded at run time (see the
// backend folder); tests give the sequences fakes.
#pragma once

#include "vantabiocapture/registration.h"

#include <cstdint>

namespace vbc {

// The Kelvane reader server: capture into the image panel, conversion of the
// capture record into a module family's template format, and the templates
// of the conversion.
class KelvaneReader {
public:
    virtual ~KelvaneReader() = default;
    // Extraction settings.
    virtual void setWindowStyle(int style) = 0;
    virtual void attachFingerWindow() = 0;       // the live finger goes to the image panel
    virtual void setWindowOption(int option, int value) = 0;
    // Device and capture.
    virtual void openDevice(int id) = 0;
    virtual void capture() = 0;
    virtual void closeDevice(int id) = 0;
    virtual Bytes captureRecord() = 0;           // the capture record (FIR) of the last capture
    // Conversion and its results.
    virtual void exportRecord(const Bytes &record, int moduleFamily) = 0;
    virtual int errorCode() = 0;
    virtual int totalFingerCount() = 0;
    virtual int sampleNumber() = 0;
    virtual int fingerId(int index) = 0;
    virtual Bytes sampleData(int fingerId, int sample) = 0;  // as long as its reported size
};

// The Suprema reader library.
class SupremaReader {
public:
    virtual ~SupremaReader() = default;
    virtual bool initialize() = 0;
    virtual void clear() = 0;
    virtual int capture() = 0;                    // 0 = failure
    // Enrols into a 384-byte buffer; a result above 1 is a failure.
    virtual int enroll(std::uint8_t *templ384, std::int32_t *result) = 0;
    virtual void draw() = 0;                      // the last capture into the image panel
    virtual int enrollQuality() = 0;              // percent
};

// Module-family codes of the Kelvane conversion.
inline constexpr int kFamilyVexa10 = 5;
inline constexpr int kFamilyVexa01 = 7;
inline constexpr int kSupremaTemplateSize = 384;
inline constexpr int kSupremaTemplates = 10;

} // namespace vbc
