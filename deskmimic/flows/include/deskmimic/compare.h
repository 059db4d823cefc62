// The main window's comparison: which command "Compare" sends for the
// check boxes and the "USER ID" text, what each reply shows, the chained
// "Send Image" after a match when images are wanted, and "Template
// Matching" with a template file's first record characters.
#pragma once

#include "deskmimic/link.h"
#include "deskmimic/pcident.h"
#include "deskmimic/replies.h"

#include <functional>
#include <string>
#include <string_view>

namespace deskmimic {

struct CompareChoice {
    bool master = false;    // "Master"
    bool network = false;   // "Network Identification"
    bool expand = false;    // "Expand Mode"
    std::string idText;     // the "USER ID" box
};

struct CompareCommand {
    int code = -1;
    std::string body;
};

// The command "Compare" sends: identify master; capture and upload for the
// PC; otherwise by the length of the ID text (4: verify, 1-3: asterisk ID,
// n IDs of four separated by ",": group, anything else: identify).
CompareCommand compareCommand(const CompareChoice &choice);

// The characters of a template file that "Template Matching" sends.
inline constexpr std::size_t kTemplateMatchingBytes = 826;

class CompareFlow {
public:
    struct Events {
        std::function<void(const std::string &)> status;
        // A "Send Image" reply to draw in the main window's picture.
        std::function<void(const ModuleImage &)> image;
        // Capture and upload: the reply data identified on the PC.
        std::function<PcIdentification(std::string_view replyData)> identifyOnPc;
        // A message box (files skipped by the PC identification).
        std::function<void(const std::string &)> message;
        // The command buttons may be enabled again.
        std::function<void()> finished;
    };

    CompareFlow(Link &link, Events events) : m_link(link), m_events(std::move(events)) {}

    void setViewImage(bool on) { m_viewImage = on; }
    bool viewImage() const { return m_viewImage; }

    // Sends the command chosen; false when the link refused it.
    bool start(const CompareChoice &choice);
    // Sends template matching with the file's bytes (at most the first 826).
    bool startTemplateMatching(std::string_view fileBytes);
    // A reply while the main window holds the link.
    void onReply(const Reply &reply, Micros now);

private:
    void status(const std::string &text);
    void finish();
    // After a match's final reply (OK or NG): the image when images are
    // wanted, else the buttons come back.
    void chainImageOrFinish(int code, Micros now);

    Link &m_link;
    Events m_events;
    bool m_viewImage = false;
    bool m_masterChecked = false;
};

} // namespace deskmimic
