// The Suprema reader library.
#include "vantabiocapture/backends.h"
#include "vantabiocapture/library.h"
#include "vantabiocapture/sfr300_api.h"

namespace vbc {
namespace {

class Sfr300Reader final : public SupremaReader {
public:
    Sfr300Reader(std::unique_ptr<SharedLibrary> library, ReaderWindow *window, std::function<PanelRect()> panel)
        : m_library(std::move(library)), m_window(window), m_panel(std::move(panel))
    {
    }

    bool bindAll(std::string *failure)
    {
        const SharedLibrary &l = *m_library;
        return l.bind("SF_Initialize", m_initialize, failure) && l.bind("SF_Clear", m_clear, failure)
               && l.bind("SF_Capture", m_capture, failure) && l.bind("SF_Enroll", m_enroll, failure)
               && l.bind("SF_Draw", m_draw, failure) && l.bind("SF_GetEnrollQuality", m_quality, failure);
    }

    bool initialize() override { return m_initialize() != 0; }
    void clear() override { m_clear(); }
    int capture() override { return m_capture(); }
    int enroll(std::uint8_t *templ384, std::int32_t *result) override
    {
        int detail = 0;
        short r = m_enroll(templ384, &detail, 0);
        *result = detail;
        return r;
    }
    void draw() override
    {
        PanelRect r = m_panel ? m_panel() : PanelRect{};
        m_draw(m_window, 0, 0, r.left + r.width, r.top + r.height, 0);
    }
    int enrollQuality() override { return m_quality(); }

private:
    std::unique_ptr<SharedLibrary> m_library;
    ReaderWindow *m_window;
    std::function<PanelRect()> m_panel;
    decltype(&SF_Initialize) m_initialize = nullptr;
    decltype(&SF_Clear) m_clear = nullptr;
    decltype(&SF_Capture) m_capture = nullptr;
    decltype(&SF_Enroll) m_enroll = nullptr;
    decltype(&SF_Draw) m_draw = nullptr;
    decltype(&SF_GetEnrollQuality) m_quality = nullptr;
};

} // namespace

std::unique_ptr<SupremaReader> loadSupremaReader(const std::string &programFolder, ReaderWindow *window,
                                                 std::function<PanelRect()> panel, std::string *failure)
{
    auto library = SharedLibrary::load(kSfr300, programFolder, failure);
    if (!library)
        return nullptr;
    auto reader = std::make_unique<Sfr300Reader>(std::move(library), window, std::move(panel));
    if (!reader->bindAll(failure))
        return nullptr;
    return reader;
}

} // namespace vbc
