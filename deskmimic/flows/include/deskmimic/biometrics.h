// The sensor and the matcher as the store's flows use them: behind two small
// interfaces so the flows run against the fingerprint library in the
// program and against fakes in tests.
#pragma once

#include <cstdint>

namespace deskmimic {

inline constexpr int kImageBytes = 352 * 288;
inline constexpr int kFeatureBytes = 9456;
inline constexpr int kTemplate9052 = 9052;
inline constexpr int kTemplate404 = 404;

class Matcher {
public:
    virtual ~Matcher() = default;
    virtual int compare404(const std::uint8_t *stored, const std::uint8_t *received) = 0;
    virtual int compare9052(const std::uint8_t *stored, const std::uint8_t *received) = 0;
};

class Sensor {
public:
    virtual ~Sensor() = default;
    virtual int deviceStatus() = 0;
    virtual int usbMode() = 0;
    virtual int open() = 0;
    virtual int close() = 0;
    // A frame of kImageBytes: -1 transfer failure, 0 nothing, 1 adjusting,
    // 2 or 3 accepted.
    virtual int image(std::uint8_t *frame) = 0;
    // Three images in, one fused feature record (kFeatureBytes) out; 1 to 3
    // is success.
    virtual int enroll(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c, std::uint8_t *fused) = 0;
};

// Both through the suite's fingerprint library.
class PelorinMatcher final : public Matcher {
public:
    int compare404(const std::uint8_t *stored, const std::uint8_t *received) override;
    int compare9052(const std::uint8_t *stored, const std::uint8_t *received) override;
};

class PelorinSensor final : public Sensor {
public:
    int deviceStatus() override;
    int usbMode() override;
    int open() override;
    int close() override;
    int image(std::uint8_t *frame) override;
    int enroll(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c, std::uint8_t *fused) override;
};

} // namespace deskmimic
