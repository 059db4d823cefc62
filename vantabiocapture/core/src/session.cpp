#include "vantabiocapture/session.h"

#include <algorithm>

namespace vbc {

namespace text {
const char *const kInvalidId =
    "O ID informado para a digital não é válido. Digite um valor na faixa de 0 a 9999999999.";
const char *const kMissingId = "Não existe ID para a digital. Digite um valor na faixa de 0 a 9999999999.";
const char *const kIdHint = "Deve conter um valor na faixa de 0 a 9999999999 utilizado para identificar o usuário.";
const char *const kCaptureHint = "Captura duas digitais do usuário e cria um arquivo de registro a ser "
                                 "posteriormente enviado para o coletor Vanta-Q.";
const char *const kCaptureFailed = "Falha ao capturar digital...";
const char *const kFirstCaptured = "Primeira digital capturada com sucesso...";
const char *const kSecondCaptured = "Segunda digital capturada com sucesso...\rArquivo de registro já criado.";
const char *const kReaderInitFailed = "Falha na inicialização do leitor...";
const char *const kLimitReached = "Limite de Digitais Atingido!";
const char *const kSupremaCaptureFailed = "Captura Falhou!";
const char *const kSupremaEnrollFailed = "Enroll Falhou!";
const char *const kWriteFailed = "Não foi possível gravar o arquivo de registro ";

std::string status(Target target)
{
    switch (target) {
    case Target::Vexa10: return "Exportar p/ Vexa10/Vexa30xx...";
    case Target::Vexa01: return "Exportar p/ Vexa01/Vexa20xx...";
    case Target::Suprema: break;
    }
    return "Exportar p/ SFM3xxx-Suprema...";
}

std::string quality(int percent)
{
    return "Qualidade da digital: " + std::to_string(percent) + "%";
}
} // namespace text

namespace {
// A back end that reports absurd counts must not keep the window busy for ever.
constexpr int kMostFingers = 100;
constexpr int kMostSamples = 100;
constexpr int kDeviceId = 255;
} // namespace

Session::Session(Arguments arguments, Host &host, suite::Files &files, LocalClock &clock, KelvaneReader *kelvane,
                 SupremaReader *suprema)
    : m_arguments(std::move(arguments)),
      m_host(host),
      m_files(files),
      m_clock(clock),
      m_kelvane(kelvane),
      m_supremaReader(suprema)
{
}

void Session::start()
{
    m_status = text::status(m_target);
    m_host.changed();
    applyArguments();
}

void Session::chooseTarget(Target target)
{
    m_target = target;
    m_status = text::status(target);
    m_idText.clear();
    m_idEnabled = true;
    m_host.changed();
    if (target == Target::Suprema && !(m_supremaReader && m_supremaReader->initialize())) {
        m_host.message(Box::Error, text::kReaderInitFailed);
        return;
    }
    applyArguments();
}

void Session::applyArguments()
{
    if (!m_arguments.id)
        return;
    if (auto id = acceptedId(*m_arguments.id, m_target)) {
        m_idText = *id;
        m_idEnabled = false;
        m_host.changed();
        return;
    }
    m_idEnabled = true;
    m_host.changed();
    m_host.message(Box::Error, text::kInvalidId);
}

void Session::capture()
{
    const std::string id = fieldId(m_idText);
    if (id.empty()) {
        m_host.message(Box::Error, text::kMissingId);
        m_host.focusId();
        return;
    }
    if (static_cast<int>(id.size()) > idDigits()) {
        m_host.message(Box::Error, text::kInvalidId);
        m_host.focusId();
        return;
    }
    if (m_target == Target::Suprema)
        captureSuprema();
    else
        captureKelvane(id);
}

std::optional<Bytes> Session::kelvaneCapture(bool first)
{
    KelvaneReader &r = *m_kelvane;
    if (first) {
        r.setWindowStyle(1);
        r.attachFingerWindow();
        r.setWindowOption(0x10000, 0);
        r.setWindowOption(0x80000, 0);
        r.setWindowOption(0x40000, 0);
    }
    r.openDevice(kDeviceId);
    r.capture();
    r.closeDevice(kDeviceId);
    r.exportRecord(r.captureRecord(), m_target == Target::Vexa10 ? kFamilyVexa10 : kFamilyVexa01);
    if (r.errorCode() != 0)
        return std::nullopt;
    const int fingers = std::min(r.totalFingerCount(), kMostFingers);
    const int samples = std::min(r.sampleNumber(), kMostSamples);
    std::optional<Bytes> kept;
    for (int i = 0; i < fingers; ++i) {
        const int finger = r.fingerId(i);
        for (int j = 0; j < samples; ++j)
            kept = r.sampleData(finger, j);
    }
    // A conversion without a template is no capture: writing it would register
    // a person the module cannot match.
    if (!kept || kept->empty())
        return std::nullopt;
    return kept;
}

void Session::captureKelvane(const std::string &id)
{
    m_lastFile.clear();
    std::optional<Bytes> first = m_kelvane ? kelvaneCapture(true) : std::nullopt;
    if (!first) {
        m_host.message(Box::Error, text::kCaptureFailed);
        return;
    }
    m_host.message(Box::Information, text::kFirstCaptured);
    std::optional<Bytes> second = kelvaneCapture(false);
    if (!second) {
        m_host.message(Box::Error, text::kCaptureFailed);
        return;
    }
    auto bytes = buildRegistration(m_target, id, *first, *second, m_clock.now());
    const std::string path = registrationPath(m_arguments.folder, id);
    std::string error;
    if (!bytes || !m_files.write(path, *bytes, &error)) {
        m_host.message(Box::Error, text::kWriteFailed + path + ".");
        return;
    }
    m_lastFile = path;
    m_host.message(Box::Information, text::kSecondCaptured);
}

void Session::captureSuprema()
{
    if (!m_supremaReader) {
        m_host.message(Box::Error, text::kReaderInitFailed);
        return;
    }
    if (m_supremaCount >= kSupremaTemplates) {
        m_host.message(Box::Plain, text::kLimitReached);
        return;
    }
    SupremaReader &r = *m_supremaReader;
    r.clear();
    if (r.capture() == 0)
        m_host.message(Box::Plain, text::kSupremaCaptureFailed);
    std::int32_t result = 0;
    auto &slot = m_suprema[static_cast<std::size_t>(m_supremaCount)];
    if (r.enroll(slot.data(), &result) > 1)
        m_host.message(Box::Plain, text::kSupremaEnrollFailed);
    r.draw();
    m_status = text::quality(r.enrollQuality());
    m_host.changed();
    ++m_supremaCount;
}

} // namespace vbc
