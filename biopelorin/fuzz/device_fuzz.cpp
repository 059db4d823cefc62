// A device that answers at random: control calls succeed or fail, report any
// byte count (also more than asked) and deliver arbitrary data. Opening,
// capturing and closing must stay in bounds whatever it does.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "biopelorin.h"
#include "device.h"
#include "state.h"

namespace {

// Hands out the fuzz input one byte at a time and gives zeros once it runs out, so a short input
// still plays through as calls that succeed with zero-byte transfers.
struct Script {
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::uint8_t next() { return pos < size ? data[pos++] : 0; }
    // Two bytes, first one low.
    std::uint32_t next16() { return next() | std::uint32_t(next()) << 8; }
};

class Link final : public pelorin::DeviceLink {
public:
    explicit Link(Script &s) : m_s(s) {}
    bool control(std::uint32_t code, const void *, std::size_t, void *transfer, std::size_t transferLen,
                 std::size_t *transferred) noexcept override
    {
        *transferred = 0;
        // Bit 0 fails the call, bit 1 picks an honest count, and bit 2 makes the filled bytes vary
        // with their offset.
        const std::uint8_t how = m_s.next();
        if (how & 1)
            return false;
        if (pelorin::directionOf(code) != pelorin::TransferDirection::FromDevice || !transfer)
            return true;
        // Mostly honest counts, sometimes anything up to well past the buffer.
        std::size_t count = (how & 2) ? transferLen : m_s.next16() % (transferLen + 64);
        // The link writes at most transferLen bytes, yet *transferred may report up to transferLen
        // + 63, so the library's handling of over-long counts is what gets tested.
        const std::size_t fill = count < transferLen ? count : transferLen;
        auto *out = static_cast<std::uint8_t *>(transfer);
        const std::uint8_t seed = m_s.next();
        for (std::size_t i = 0; i < fill; ++i)
            out[i] = static_cast<std::uint8_t>(seed + (how & 4 ? i * 7 : 0));
        *transferred = count;
        return true;
    }
    bool close() noexcept override { return (m_s.next() & 1) == 0; }

private:
    Script &m_s;
};

class Backend final : public pelorin::DeviceBackend {
public:
    // The first input byte picks a device number from 0 to 129; 120 and above match no Pl2Usb
    // name, so no sensor answers.
    explicit Backend(Script &s) : m_s(s), m_device(s.next() % 130) {}
    std::unique_ptr<pelorin::DeviceLink> open(const char *name) noexcept override
    {
        if (m_device >= 120 || std::string(name) != "Pl2Usb-" + std::to_string(m_device))
            return nullptr;
        return std::make_unique<Link>(m_s);
    }

private:
    Script &m_s;
    int m_device;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static std::string dir = "/tmp/pelorin-fuzz-" + std::to_string(::getpid());
    ::setenv("PELORIN_CAPTURE_DIR", dir.c_str(), 1); // a folder that is never made
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The backend reads its device byte here, before the library makes any call.
    Script script{data, size, 0};
    Backend backend(script);
    pelorin::LibraryState &s = pelorin::state();
    // Each input starts from fresh device and exposure state, whatever earlier inputs left behind.
    s.device = pelorin::DeviceState{};
    s.exposure = pelorin::ExposureState{};
    pelorin::setDeviceBackend(&backend);

    std::vector<unsigned char> image(101376, 0);
    OpenPelorinDevice();
    const int frames = script.next() % 8;
    for (int i = 0; i < frames; ++i) {
        // Any result outside the documented -1 to 3 aborts, so the fuzzer reports it.
        const int r = GetPelorinImage(image.data());
        if (r < -1 || r > 3)
            std::abort();
    }
    ClosePelorinDevice();
    GetDeviceStatus();
    const int flag = IsOperatingUsbMode();
    if (flag < 0 || flag > 255)
        std::abort();

    // The backend is local to this call, so the library must not keep its pointer past the return.
    s.device = pelorin::DeviceState{};
    pelorin::setDeviceBackend(nullptr);
    return 0;
}
