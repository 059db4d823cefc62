// Device back end for tests: device objects served in-process by the
// substitute sensor's core, with a record of every call.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "sensor_core.h"
#include "state.h"

namespace pelorintest {

class CoreBackend final : public pelorin::DeviceBackend {
public:
    explicit CoreBackend(pelorinsensor::SensorCore &core, int deviceNumber = 0)
        : m_core(core), m_name("Pl2Usb-" + std::to_string(deviceNumber))
    {
    }

    std::unique_ptr<pelorin::DeviceLink> open(const char *name) noexcept override
    {
        ++openAttempts;
        if (name != m_name || held || absent)
            return nullptr;
        held = true;
        ++opens;
        return std::make_unique<Link>(*this);
    }

    // Control codes in the order they came, and the bytes of every command
    // packet (also kept by the core).
    std::vector<std::uint32_t> codes;
    int openAttempts = 0;
    int opens = 0;
    bool held = false;        // a host has the device open
    bool absent = false;      // no device at all
    bool unplugged = false;   // every control call fails
    bool closeFails = false;

private:
    class Link final : public pelorin::DeviceLink {
    public:
        explicit Link(CoreBackend &b) : m_b(b) {}
        bool control(std::uint32_t code, const void *in, std::size_t inLen, void *transfer,
                     std::size_t transferLen, std::size_t *transferred) noexcept override
        {
            *transferred = 0;
            m_b.codes.push_back(code);
            if (m_b.unplugged)
                return false;
            const bool toDevice = pelorin::directionOf(code) == pelorin::TransferDirection::ToDevice;
            auto r = m_b.m_core.control(code, static_cast<const std::uint8_t *>(in), inLen,
                                        toDevice ? static_cast<const std::uint8_t *>(transfer) : nullptr,
                                        transferLen);
            if (!r.ok)
                return false;
            if (!r.data.empty())
                std::memcpy(transfer, r.data.data(), r.data.size());
            *transferred = r.data.size();
            return true;
        }
        bool close() noexcept override
        {
            m_b.held = false;
            m_b.m_core.hostClosed();
            return !m_b.closeFails;
        }

    private:
        CoreBackend &m_b;
    };

    pelorinsensor::SensorCore &m_core;
    std::string m_name;
};

// Back to a freshly loaded library: no open device, no exposure state.
inline void resetLibrary()
{
    pelorin::LibraryState &s = pelorin::state();
    s.device = pelorin::DeviceState{};
    s.exposure = pelorin::ExposureState{};
    pelorin::setDeviceBackend(nullptr);
}

} // namespace pelorintest
