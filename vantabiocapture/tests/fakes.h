// Test doubles of the session's surroundings: a host that records boxes, a
// fixed clock, and readers that record their calls.
#pragma once

#include "vantabiocapture/session.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vbctest {

struct Shown {
    vbc::Box box;
    std::string text;
    bool operator==(const Shown &) const = default;
};

class RecordingHost final : public vbc::Host {
public:
    void message(vbc::Box box, const std::string &text) override
    {
        shown.push_back({box, text});
        if (onMessage)
            onMessage(box, text);
    }
    void focusId() override { ++focused; }
    void changed() override { ++changes; }

    std::vector<Shown> shown;
    std::function<void(vbc::Box, const std::string &)> onMessage;
    int focused = 0;
    int changes = 0;
};

class FixedClock final : public vbc::LocalClock {
public:
    vbc::LocalTime now() override { return time; }
    vbc::LocalTime time{2026, 12, 13, 9, 5, 7};
};

inline vbc::Bytes pattern(std::size_t size, std::uint8_t seed)
{
    vbc::Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// A Kelvane server whose captures hand out prepared templates in turn.
class FakeKelvane final : public vbc::KelvaneReader {
public:
    struct Capture {
        int error = 0;
        std::vector<vbc::Bytes> fingers;  // one sample each; the last is kept
    };
    std::deque<Capture> captures;
    std::vector<std::string> calls;
    int family = -1;

    void setWindowStyle(int s) override { calls.push_back("WindowStyle=" + std::to_string(s)); }
    void attachFingerWindow() override { calls.push_back("FingerWnd"); }
    void setWindowOption(int o, int v) override
    {
        calls.push_back("WindowOption[" + std::to_string(o) + "]=" + std::to_string(v));
    }
    void openDevice(int id) override { calls.push_back("Open " + std::to_string(id)); }
    void capture() override
    {
        calls.push_back("Capture");
        if (!captures.empty()) {
            m_current = captures.front();
            captures.pop_front();
        } else {
            m_current = {1, {}};
        }
    }
    void closeDevice(int id) override { calls.push_back("Close " + std::to_string(id)); }
    vbc::Bytes captureRecord() override
    {
        calls.push_back("FIR");
        return {0xF1, 0x12};
    }
    void exportRecord(const vbc::Bytes &record, int f) override
    {
        calls.push_back("Export " + std::to_string(record.size()) + " " + std::to_string(f));
        family = f;
    }
    int errorCode() override
    {
        calls.push_back("ErrorCode");
        return m_current.error;
    }
    int totalFingerCount() override { return static_cast<int>(m_current.fingers.size()); }
    int sampleNumber() override { return 1; }
    int fingerId(int index) override { return 10 + index; }
    vbc::Bytes sampleData(int finger, int sample) override
    {
        calls.push_back("FPData " + std::to_string(finger) + "," + std::to_string(sample));
        return m_current.fingers.at(static_cast<std::size_t>(finger - 10));
    }

private:
    Capture m_current;
};

class FakeSuprema final : public vbc::SupremaReader {
public:
    bool initialized = true;
    int captureResult = 1;
    int enrollResult = 1;
    int quality = 73;
    std::vector<std::string> calls;

    bool initialize() override
    {
        calls.push_back("SF_Initialize");
        return initialized;
    }
    void clear() override { calls.push_back("SF_Clear"); }
    int capture() override
    {
        calls.push_back("SF_Capture");
        return captureResult;
    }
    int enroll(std::uint8_t *t, std::int32_t *result) override
    {
        calls.push_back("SF_Enroll");
        t[0] = static_cast<std::uint8_t>(calls.size());
        *result = 0;
        return enrollResult;
    }
    void draw() override { calls.push_back("SF_Draw"); }
    int enrollQuality() override
    {
        calls.push_back("SF_GetEnrollQuality");
        return quality;
    }
};

} // namespace vbctest
