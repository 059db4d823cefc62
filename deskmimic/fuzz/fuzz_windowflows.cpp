// Replies from the module as the windows take them: every accepted message
// goes to the comparison, the Manage window's capture cycle (with images),
// the Setting and the State flows; images are re-framed.
#include "deskmimic/compare.h"
#include "deskmimic/imagefile.h"
#include "deskmimic/manage.h"
#include "deskmimic/setting.h"
#include "deskmimic/state.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct NullHost : deskmimic::LinkHost {
    void write(const std::string &) override {}
    void replyReceived(const deskmimic::Reply &, deskmimic::Micros) override {}
};

const std::string &folder()
{
    static const std::string dir = [] {
        // Replies write "user.dat" and "deskmim.ini": in memory where there is such a folder.
        std::error_code ec;
        const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                       : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "deskmimic-fuzz-XXXXXX").string();
        return ::mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    }();
    static const bool cleaned = [] {
        std::atexit([] {
            std::error_code ec;
            if (folder() != ".")
                std::filesystem::remove_all(folder(), ec);
        });
        return true;
    }();
    (void)cleaned;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace deskmimic;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    NullHost host;
    Link link(host);
    CompareFlow compare(link, {{}, [](const ModuleImage &i) { (void)reframeSmall(i); },
                               [](std::string_view) { return PcIdentification{}; }, {}, {}});
    compare.setViewImage(size % 2 == 0);
    ManageFlow manage(link, folder(), {});
    manage.setViewImage(size % 3 == 0);
    manage.startRegister(false, "0001");
    SettingFlow setting(link, folder(), {});

    MessageSplitter splitter(4096, 2048);
    Micros now = 0;
    for (const auto &m : splitter.feed(bytes)) {
        auto reply = parseReply(m);
        if (!reply)
            continue;
        now += kChainPause;
        compare.onReply(*reply, now);
        manage.onReply(*reply, now);
        setting.onReply(*reply, now);
        if (const StateItem *item = stateItemFor(*reply))
            (void)stateAnswer(*item, *reply);
        link.handleTimers(now);
    }
    return 0;
}
