#include "controller.h"

#include "suite/fileio.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>

using namespace corvex;

Controller::Controller(QString programFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(programFolder)), m_link(m_folder)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_session->handleTimers(now());
        armTimer();
    });
    connect(&m_link, &SerialLink::received, this, [this](const QByteArray &bytes) {
        m_session->received(now(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        armTimer();
    });
    const auto bytes = suite::readFile(settingsPath().toStdString());
    m_session = std::make_unique<Session>(parseSettings(bytes.value_or("")), *this, now());
    m_session->trace = [this](bool sent, const Packet &p) { emit traced(sent, p); };
}

Controller::~Controller()
{
    m_session->trace = nullptr;
    m_link.close();
}

QString Controller::settingsPath() const { return QDir(m_folder).filePath(QString::fromLatin1(kSettingsFile)); }

void Controller::afterEvent() { armTimer(); }

void Controller::armTimer()
{
    if (auto d = m_session->nextDeadline()) {
        const Micros wait = *d - now();
        m_timer.start(static_cast<int>(wait <= 0 ? 0 : (wait + 999) / 1000));
    } else {
        m_timer.stop();
    }
}

bool Controller::openPort(int comNumber, int baud) { return m_link.open(comNumber, baud); }
void Controller::closePort() { m_link.close(); }
void Controller::write(std::string_view bytes)
{
    m_link.write(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}
bool Controller::setRts(bool on) { return m_link.setRts(on); }

void Controller::message(MessageKind kind, const std::string &text)
{
    emit messageShown(kind, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool Controller::dialogOpen() const { return QApplication::activeModalWidget() != nullptr; }

void Controller::saveSettings(const Settings &settings)
{
    const std::string path = settingsPath().toStdString();
    const auto existing = suite::readFile(path);
    std::string error;
    if (!suite::writeFileAtomic(path, writeSettings(existing.value_or(""), settings), &error))
        qWarning("Corvex: %s", error.c_str());
}

void Controller::viewChanged() { emit changed(); }

CivilTime Controller::localTime() const
{
    const QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()};
}
