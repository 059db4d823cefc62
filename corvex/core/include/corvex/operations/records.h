// Record transfers of the database manager: downloading users' records from
// the module (the ticked IDs one by one, or every record after asking how
// many there are) and uploading record files into it, each record waiting
// for the reply to the one before. Downloaded records are handed over for
// writing only when the last one has arrived, so a transfer cut short by a
// failure or a lost link leaves the files on disk as they were. An upload
// checks every record's size before the first is sent.
#pragma once

#include "corvex/context.h"

#include <string>
#include <utility>
#include <vector>

namespace corvex {

class RecordsFamily final : public Family {
public:
    static constexpr const char *kDownloaded = "To download record is complete!!!";
    static constexpr const char *kUploaded = "Upload complete!!!";
    static constexpr const char *kQuitQuestion =
        "Do you really want to quit updating process?\nThis would cause a illegal operation.";

    struct File {
        std::string name;    // "<ID>.rec", safe as a file name
        std::string bytes;   // the record, byte for byte
    };
    // The "Uploading..." window.
    struct Progress {
        bool open = false;
        bool shown = false;
        int done = 0;
        int total = 0;
        std::string counter() const { return std::to_string(done) + "/" + std::to_string(total); }
    };

    bool serves(std::uint32_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void linkClosed(Context &ctx) override;

    // "To get checked records...": false when there is nothing to ask for
    // or the model has no record transfer.
    bool downloadIds(Context &ctx, std::vector<std::string> ids, int templateMode);
    // "To get full records...".
    bool downloadAll(Context &ctx, int templateMode);
    // The records of the ticked Host rows; every one must have the size the
    // line and mode take, else kWrongRecord and nothing is sent.
    bool upload(Context &ctx, std::vector<std::string> records, int templateMode);

    // The progress window closed by the user; the question comes with the
    // next reply, answered with answerQuit().
    void closeWindow() { m_progress.shown = false; }
    void answerQuit(Context &ctx, bool quit);
    bool questionPending() const { return m_question; }
    // The database manager closed: the transfer ends here; the reply on its
    // way is ignored and nothing downloaded so far is handed over.
    void stop() { finish(); }
    const Progress &progress() const { return m_progress; }
    bool busy() const { return m_job != Job::None; }

    // Downloaded files ready to be written (`downloads()` counts the times);
    // the shell writes them and calls written().
    int downloads() const { return m_downloadCount; }
    const std::vector<File> &files() const { return m_ready; }
    void written(Context &ctx, const std::string &failure);

private:
    enum class Job { None, Count, Download, Upload };

    void requestNext(Context &ctx);
    void downloaded(Context &ctx, const Packet &p);
    void uploaded(Context &ctx, const Packet &p);
    void fail(Context &ctx, std::uint32_t code);
    void finish();

    Job m_job = Job::None;
    bool m_byId = false;
    int m_mode = 2;
    std::size_t m_next = 0;
    std::size_t m_total = 0;
    std::vector<std::string> m_ids;
    std::vector<std::string> m_records;   // to upload
    std::vector<File> m_pending;          // downloaded so far
    std::vector<File> m_ready;
    int m_downloadCount = 0;
    bool m_question = false;
    Packet m_held;
    Progress m_progress;
};

} // namespace corvex
