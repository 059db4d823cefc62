// Matching without master mode: VERIFY (17), IDENTIFY (18), INSTANT
// MATCHING (21), GET TEMPLATE (22), INSTANT VERIFY (24) and INSTANT
// IDENTIFY (25), each followed by the image-quality query on firmware that
// has it.
#pragma once

#include "corvex/context.h"
#include "corvex/operations/quality.h"

namespace corvex {

class MatchingFamily final : public Family {
public:
    explicit MatchingFamily(QualityFamily &quality) : m_quality(quality) {}

    bool serves(std::uint32_t command) const override;
    bool servesMini(std::uint8_t command) const override;
    void reply(Context &ctx, const Packet &packet) override;
    void miniReply(Context &ctx, const MiniPacket &packet) override;

    void verify(Context &ctx, bool byPassword, const std::string &id, const std::string &password = {});
    void identify(Context &ctx);
    // `cipher`: 0 "Default (DES)", 1 "Ostrel01 compatible style " (Vexa10 line; 0 on the Vexa01 line).
    void instantMatching(Context &ctx, std::uint32_t cipher, const std::string &templ);
    void getTemplate(Context &ctx, std::uint32_t cipher);
    void instantVerify(Context &ctx, const std::string &id, const std::string &templ);
    void instantIdentify(Context &ctx, const std::string &templ);
    // The save dialog's answer to a template: written (`error` empty) or not.
    void templateSaved(Context &ctx, const std::string &path, const std::string &error);

private:
    void identified(Context &ctx, const Packet &p, bool instant);
    void afterCapture(Context &ctx, const Packet &p, QualityFamily::Asker asker);

    QualityFamily &m_quality;
};

// The ID of an identify reply (the first 10 data bytes, as text) and the
// finger index (data byte 11; 0 when the data is shorter).
std::string identifiedId(const std::string &data);
int identifiedIndex(const std::string &data);

} // namespace corvex
