// Firmware update: the image goes to the module in blocks of 3072 bytes
// (command 100), each acknowledged before the next leaves. The progress
// window the shell shows follows `progress()`; closing it (CANCEL) is only
// a request, answered with a question when the next acknowledgement
// arrives, and the last block can no longer be stopped. There is no
// time-out: the module's result codes report every failure.
#pragma once

#include "corvex/context.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvex {

class FirmwareFamily final : public Family {
public:
    // Block numbers travel in one byte.
    static constexpr std::size_t kMaxBlocks = 256;
    static constexpr std::size_t kMaxImage = kMaxBlocks * kFirmwareBlockSize;

    static constexpr const char *kWarning = "WARNING: DON'T STOP THIS PROCESS";
    static constexpr const char *kCaution = "CAUTION: F/W UPDATING NOW";
    static constexpr const char *kQuitQuestion =
        "Do you really want to quit upgrade process?\nThis would cause a illegal operation.";
    static constexpr const char *kComplete = "F/W upgrade is complete.";
    static constexpr const char *kCanceled = "F/W upgrade was canceled.";
    static constexpr const char *kEmpty = "The firmware file is empty.";
    static constexpr const char *kTooLarge =
        "The firmware file is too large: at most 786432 bytes (256 blocks of 3072 bytes) can be sent.";

    // What the progress window "Upgrading..." shows.
    struct Progress {
        bool open = false;          // the window exists
        bool shown = false;         // and is on screen (the user may have closed it)
        std::string text;           // the warning or the caution
        bool cancelEnabled = true;
        int range = 0;              // 0 .. range
        int position = 0;
        std::string percent() const;   // "%.0f%%"
    };

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    bool commandRejected(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // The file's bytes: refused (with a message, nothing sent) when empty
    // or beyond what block numbers can address; else the first block goes.
    bool start(Context &ctx, std::string image);
    void unreadable(Context &ctx, const std::string &fileName);
    // CANCEL or the window's close box; refused once the last block is on
    // its way (returns false, the window stays).
    bool closeWindow();
    // The answer to questionPending(): true ends the update where it is.
    void answerQuit(Context &ctx, bool quit);

    bool active() const { return m_active; }
    bool questionPending() const { return m_question; }
    const Progress &progress() const { return m_progress; }
    std::uint32_t lastBlock() const { return m_last; }
    std::uint32_t currentBlock() const { return m_current; }

private:
    void sendBlock(Context &ctx, std::uint32_t block);
    void handle(Context &ctx, const Packet &packet);
    void finish();

    bool m_active = false;
    bool m_question = false;
    Packet m_held;                 // the reply that arrived while the window was closed
    std::string m_image;
    std::uint32_t m_last = 0;
    std::uint32_t m_current = 0;
    Progress m_progress;
};

} // namespace corvex
