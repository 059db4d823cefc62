// The Manage window's operations on the module: the capture cycle that
// registers or updates a user from three captures (with an image after each
// when images are wanted), delete, delete all and the data count, and
// "user.dat" kept in step with the module's answers.
#pragma once

#include "deskmimic/link.h"
#include "deskmimic/replies.h"

#include <functional>
#include <string>

namespace deskmimic {

inline constexpr const char *kPlaceFinger = "Place your finger on the sensor";

class ManageFlow {
public:
    struct Events {
        std::function<void(const std::string &)> status;
        // The finger prompt (a message box with this caption); the next
        // capture is sent when it returns.
        std::function<void(const std::string &caption)> prompt;
        // The image of capture 0, 1 or 2.
        std::function<void(int capture, const ModuleImage &)> image;
        // "user.dat" changed (the ID box is reloaded).
        std::function<void()> usersChanged;
        std::function<void()> finished;
    };

    ManageFlow(Link &link, std::string workingFolder, Events events)
        : m_link(link), m_folder(std::move(workingFolder)), m_events(std::move(events)) {}

    void setViewImage(bool on) { m_viewImage = on; }

    // Each checks nothing: the window has checked the ID. They prompt where
    // the operator must place a finger, then send.
    void startRegister(bool master, const std::string &id);
    void startUpdate(const std::string &id);
    void remove(const std::string &id);
    void removeAll();
    void dataCount(const std::string &id);

    void onReply(const Reply &reply, Micros now);
    // The capture just made (0-2); -1 outside a cycle.
    int capturePicture() const { return m_counter >= 2 ? m_counter - 2 : -1; }

private:
    enum class Cycle { None, Register, Update };
    void status(const std::string &text);
    void prompt(const std::string &caption);
    void finish();
    void capture(const std::string &caption);
    // After a capture (and its image): the next capture or the final command.
    void continueCycle(Micros now);

    Link &m_link;
    std::string m_folder;
    Events m_events;
    bool m_viewImage = false;
    Cycle m_cycle = Cycle::None;
    int m_counter = 1;
    char m_master = '1';
    std::string m_id;
};

} // namespace deskmimic
