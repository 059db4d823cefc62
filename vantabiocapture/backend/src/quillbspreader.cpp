// The Kelvane server reached through its shared library.
#include "vantabiocapture/backends.h"
#include "vantabiocapture/library.h"
#include "vantabiocapture/quillbsp_api.h"

#include <algorithm>

namespace vbc {
namespace {

// Lengths a back end reports are trusted only this far.
constexpr int kLargestData = 1 << 20;

class QuillBspReader final : public KelvaneReader {
public:
    QuillBspReader(std::unique_ptr<SharedLibrary> library, ReaderWindow *window)
        : m_library(std::move(library)), m_window(window)
    {
    }
    ~QuillBspReader() override
    {
        if (m_server)
            m_destroy(m_server);
    }

    bool bindAll(std::string *failure)
    {
        const SharedLibrary &l = *m_library;
        return l.bind("QuillBSP_Create", m_create, failure) && l.bind("QuillBSP_Destroy", m_destroy, failure)
               && l.bind("QuillBSP_SetWindowStyle", m_setWindowStyle, failure)
               && l.bind("QuillBSP_SetFingerWnd", m_setFingerWnd, failure)
               && l.bind("QuillBSP_SetWindowOption", m_setWindowOption, failure)
               && l.bind("QuillBSP_Capture", m_capture, failure) && l.bind("QuillBSP_GetFIR", m_getFir, failure)
               && l.bind("QuillBSP_Open", m_open, failure) && l.bind("QuillBSP_Close", m_close, failure)
               && l.bind("QuillBSP_Export", m_export, failure)
               && l.bind("QuillBSP_GetErrorCode", m_errorCode, failure)
               && l.bind("QuillBSP_GetTotalFingerCount", m_fingerCount, failure)
               && l.bind("QuillBSP_GetSampleNumber", m_sampleNumber, failure)
               && l.bind("QuillBSP_GetFingerID", m_fingerId, failure)
               && l.bind("QuillBSP_GetFPSampleDataSize", m_sampleSize, failure)
               && l.bind("QuillBSP_GetFPData", m_sampleData, failure);
    }
    bool create(std::string *failure)
    {
        m_server = m_create();
        if (!m_server && failure)
            *failure = m_library->path() + ": the server could not be created";
        return m_server != nullptr;
    }

    void setWindowStyle(int style) override { m_setWindowStyle(m_server, style); }
    void attachFingerWindow() override { m_setFingerWnd(m_server, m_window); }
    void setWindowOption(int option, int value) override { m_setWindowOption(m_server, option, value); }
    void openDevice(int id) override { m_open(m_server, id); }
    void capture() override { m_capture(m_server); }
    void closeDevice(int id) override { m_close(m_server, id); }
    Bytes captureRecord() override
    {
        return fetch([&](unsigned char *b, int n) { return m_getFir(m_server, b, n); });
    }
    void exportRecord(const Bytes &record, int family) override
    {
        m_export(m_server, record.data(), static_cast<int>(record.size()), family);
    }
    int errorCode() override { return m_errorCode(m_server); }
    int totalFingerCount() override { return m_fingerCount(m_server); }
    int sampleNumber() override { return m_sampleNumber(m_server); }
    int fingerId(int index) override { return m_fingerId(m_server, index); }
    Bytes sampleData(int finger, int sample) override
    {
        // The size is the reported one; the bytes are what the data call gives.
        int size = m_sampleSize(m_server, finger, sample);
        if (size <= 0 || size > kLargestData)
            return {};
        Bytes data(static_cast<std::size_t>(size));
        int got = m_sampleData(m_server, finger, sample, data.data(), size);
        if (got < size)
            data.resize(static_cast<std::size_t>(std::max(got, 0)));
        return data;
    }

private:
    template <typename Call>
    static Bytes fetch(Call call)
    {
        int size = call(nullptr, 0);
        if (size <= 0 || size > kLargestData)
            return {};
        Bytes data(static_cast<std::size_t>(size));
        int got = call(data.data(), size);
        data.resize(static_cast<std::size_t>(std::clamp(got, 0, size)));
        return data;
    }

    std::unique_ptr<SharedLibrary> m_library;
    ReaderWindow *m_window;
    QuillBSP *m_server = nullptr;
    decltype(&QuillBSP_Create) m_create = nullptr;
    decltype(&QuillBSP_Destroy) m_destroy = nullptr;
    decltype(&QuillBSP_SetWindowStyle) m_setWindowStyle = nullptr;
    decltype(&QuillBSP_SetFingerWnd) m_setFingerWnd = nullptr;
    decltype(&QuillBSP_SetWindowOption) m_setWindowOption = nullptr;
    decltype(&QuillBSP_Capture) m_capture = nullptr;
    decltype(&QuillBSP_GetFIR) m_getFir = nullptr;
    decltype(&QuillBSP_Open) m_open = nullptr;
    decltype(&QuillBSP_Close) m_close = nullptr;
    decltype(&QuillBSP_Export) m_export = nullptr;
    decltype(&QuillBSP_GetErrorCode) m_errorCode = nullptr;
    decltype(&QuillBSP_GetTotalFingerCount) m_fingerCount = nullptr;
    decltype(&QuillBSP_GetSampleNumber) m_sampleNumber = nullptr;
    decltype(&QuillBSP_GetFingerID) m_fingerId = nullptr;
    decltype(&QuillBSP_GetFPSampleDataSize) m_sampleSize = nullptr;
    decltype(&QuillBSP_GetFPData) m_sampleData = nullptr;
};

} // namespace

std::unique_ptr<KelvaneReader> loadKelvaneReader(const std::string &programFolder, ReaderWindow *window,
                                                 std::string *failure)
{
    auto library = SharedLibrary::load(kQuillBsp, programFolder, failure);
    if (!library)
        return nullptr;
    auto reader = std::make_unique<QuillBspReader>(std::move(library), window);
    if (!reader->bindAll(failure) || !reader->create(failure))
        return nullptr;
    return reader;
}

} // namespace vbc
