#include "deskmimic/compare.h"

#include "deskmimic/commands.h"

#include <algorithm>

namespace deskmimic {

namespace {

// n IDs of four characters separated by ",".
bool isGroup(std::string_view text)
{
    return text.size() >= 5 && (text.size() - 4) % 5 == 0;
}

std::vector<std::string> groupIds(std::string_view text)
{
    std::vector<std::string> ids;
    for (std::size_t at = 0; at + 4 <= text.size(); at += 5)
        ids.emplace_back(text.substr(at, 4));
    return ids;
}

bool chainsImage(int code)
{
    switch (code) {
    case exec::Identify: case exec::Verify: case exec::TemplateMatching: case exec::IdentifyMaster:
    case exec::VerifyGroup: case exec::VerifyAsterisk: case exec::IdentifyExpand: case exec::VerifyExpand:
    case exec::VerifyAsteriskExpand: case exec::VerifyGroupExpand:
        return true;
    default:
        return false;
    }
}

bool answersNoGood(int code)
{
    return chainsImage(code) || code == exec::CaptureUpload || code == exec::CaptureUploadExpand;
}

bool isIdentify(int code)
{
    return code == exec::Identify || code == exec::IdentifyExpand || code == exec::IdentifyMaster;
}

std::string tag(char master)
{
    return master == '0' ? "(M)" : "(U)";
}

} // namespace

CompareCommand compareCommand(const CompareChoice &c)
{
    if (c.master)
        return {exec::IdentifyMaster, requestBody(CommandType::Exec, exec::IdentifyMaster)};
    if (c.network) {
        int code = c.expand ? exec::CaptureUploadExpand : exec::CaptureUpload;
        return {code, requestBody(CommandType::Exec, code)};
    }
    const std::string &t = c.idText;
    if (t.size() == 4) {
        int code = c.expand ? exec::VerifyExpand : exec::Verify;
        return {code, requestBody(CommandType::Exec, code, {t})};
    }
    if (!t.empty() && t.size() < 4) {
        int code = c.expand ? exec::VerifyAsteriskExpand : exec::VerifyAsterisk;
        std::string padded = t + std::string(4 - t.size(), '*');
        return {code, requestBody(CommandType::Exec, code, {padded})};
    }
    if (isGroup(t)) {
        int code = c.expand ? exec::VerifyGroupExpand : exec::VerifyGroup;
        std::vector<std::string> ids = groupIds(t);
        // One digit of count: the text itself follows as typed.
        std::string args = std::to_string(ids.size() % 10) + "," + t;
        return {code, requestBodyRaw(CommandType::Exec, code, args)};
    }
    int code = c.expand ? exec::IdentifyExpand : exec::Identify;
    return {code, requestBody(CommandType::Exec, code)};
}

void CompareFlow::status(const std::string &text)
{
    if (m_events.status)
        m_events.status(text);
}

void CompareFlow::finish()
{
    if (m_events.finished)
        m_events.finished();
}

bool CompareFlow::start(const CompareChoice &choice)
{
    m_masterChecked = choice.master;
    return m_link.send(compareCommand(choice).body);
}

bool CompareFlow::startTemplateMatching(std::string_view fileBytes)
{
    return m_link.send(templateMatching(fileBytes.substr(0, std::min(fileBytes.size(), kTemplateMatchingBytes))));
}

void CompareFlow::onReply(const Reply &reply, Micros now)
{
    if (reply.type != static_cast<int>(CommandType::Exec)) {
        status("Invalid Func..");
        finish();
        return;
    }
    const int code = reply.code;
    if (!reply.ok) {
        // A failed image leaves the result of the match on the status line.
        if (answersNoGood(code))
            status("No Good : Error " + reply.error);
        chainImageOrFinish(code, now);
        return;
    }
    if (isCaptureNotice(reply) && answersNoGood(code)) {
        // The result follows in a second reply.
        status("Capture Success");
        return;
    }
    if (code == exec::SendImage) {
        if (auto img = parseImage(reply.data)) {
            if (m_events.image)
                m_events.image(*img);
        } else {
            status("The image received is not complete");
        }
        finish();
        return;
    }
    if (code == exec::CaptureUpload || code == exec::CaptureUploadExpand) {
        if (m_events.identifyOnPc) {
            PcIdentification r = m_events.identifyOnPc(reply.data);
            for (const std::string &m : r.messages)
                if (m_events.message)
                    m_events.message(m);
            for (const std::string &s : r.status)
                status(s);
        }
        finish();
        return;
    }
    if (code == exec::TemplateMatching) {
        status("Verify Success");
    } else if (chainsImage(code)) {
        auto r = parseMatchResult(code, reply.data);
        if (r && r->found) {
            if (code == exec::Verify || code == exec::VerifyExpand)
                status("Verify Success");
            else if (isIdentify(code))
                status("Identify S : " + r->id + " " + (code == exec::IdentifyMaster ? "(M)" : tag(r->master)));
            else
                status("Verify S : " + r->id + " " + tag(r->master));
        } else if (r) {
            status(isIdentify(code) ? "Identify Fail" : "Verify Fail");
        } else {
            status("Invalid Func..");
        }
    }
    chainImageOrFinish(code, now);
}

void CompareFlow::chainImageOrFinish(int code, Micros now)
{
    if (chainsImage(code) && m_viewImage) {
        m_link.sendAfter(now, kChainPause, requestBody(CommandType::Exec, exec::SendImage));
        return;
    }
    finish();
}

} // namespace deskmimic
