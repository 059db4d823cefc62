#include "deskmimic/pcenrol.h"

#include "deskmimic/records.h"
#include "deskmimic/userlist.h"

namespace deskmimic {

namespace {
constexpr Micros kCapturePause = 500'000;
}

PcEnrolment::PcEnrolment(Sensor &sensor, std::string workingFolder, char fpsize, Events events)
    : m_sensor(sensor), m_folder(std::move(workingFolder)), m_fpsize(fpsize), m_events(std::move(events))
{
    for (auto &img : m_images)
        img.assign(kImageBytes, 0);
}

void PcEnrolment::status(const std::string &text)
{
    if (m_events.status)
        m_events.status(text);
}

void PcEnrolment::start(Micros now, char master, const std::string &id)
{
    m_master = master;
    m_id = id;
    m_succeeded = false;
    m_written.clear();
    m_capture = 0;
    m_frames = 0;
    for (auto &img : m_images)
        std::fill(img.begin(), img.end(), 0);
    if (m_sensor.deviceStatus() <= 0)
        status("DISCONNECTED");
    else
        status(m_sensor.usbMode() == 1 ? "Operating Mode : USB 2.0" : "Operating Mode : USB 1.1");
    if (m_sensor.open() <= 0) {
        m_sensor.close();
        status("Register fail!");
        m_phase = Phase::Idle;
        return;
    }
    m_phase = Phase::Capturing;
    m_due = now;
}

std::optional<Micros> PcEnrolment::nextDeadline() const
{
    if (m_phase == Phase::Idle)
        return std::nullopt;
    return m_due;
}

void PcEnrolment::fail(const std::string &text)
{
    m_sensor.close();
    status(text);
    m_phase = Phase::Idle;
}

void PcEnrolment::handleTimers(Micros now)
{
    if (m_phase == Phase::Idle || now < m_due)
        return;
    if (m_phase == Phase::Pausing) {
        m_phase = Phase::Capturing;
        if (m_capture == 3) {
            finish();
            return;
        }
    }
    auto &image = m_images[static_cast<std::size_t>(m_capture)];
    int result = m_sensor.image(image.data());
    if (result == -1) {
        fail("ReadFrame failed!");
        return;
    }
    ++m_frames;
    if (m_events.frame)
        m_events.frame(m_capture, image.data());
    if (result > 1) {
        ++m_capture;
        m_frames = 0;
        m_phase = Phase::Pausing;
        m_due = now + kCapturePause;
        return;
    }
    if (m_frames >= kFramesPerCapture) {
        // The last frame stands for this capture.
        ++m_capture;
        m_frames = 0;
        if (m_capture == 3) {
            finish();
            return;
        }
    }
    m_due = now;
}

void PcEnrolment::finish()
{
    m_phase = Phase::Idle;
    m_sensor.close();
    std::vector<std::uint8_t> fused(kFeatureBytes, 0);
    int result = m_sensor.enroll(m_images[0].data(), m_images[1].data(), m_images[2].data(), fused.data());
    if (result < 1 || result > 3) {
        status("Register fail!");
        return;
    }
    TemplateFolder folder(m_folder);
    char index = nextIndexChar(folder.fileNames(), m_id);
    // The fused record holds the 9052-byte template, then the 404-byte one.
    std::string record = m_fpsize == '0'
        ? buildRecord(m_master, m_id, index, fused.data() + kTemplate9052, kTemplate404)
        : buildRecord(m_master, m_id, index, fused.data(), kTemplate9052);
    std::string error;
    auto path = folder.writeRecord(record, &error);
    if (!path) {
        status("Register fail!");
        return;
    }
    m_written = *path;
    UserList(m_folder).add(m_id, &error);
    m_succeeded = true;
    status("Register Success");
}

} // namespace deskmimic
