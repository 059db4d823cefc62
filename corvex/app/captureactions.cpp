#include "captureactions.h"

#include "dialogs.h"

#include "corvex/imagefiles.h"
#include "corvex/operations/capture.h"
#include "suite/fileio.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace corvex;

CaptureActions::CaptureActions(QWidget *window, Controller &controller, Dialogs &dialogs, CaptureControls controls)
    : QObject(window), m_window(window), m_controller(controller), m_c(controls), m_dialogs(dialogs)
{
    connect(m_c.capture, &QPushButton::clicked, this, &CaptureActions::capture);
    connect(m_c.continuous, &QCheckBox::toggled, this, [this](bool ticked) {
        m_controller.session().act<CaptureFamily>(m_controller.now(),
                                                  [ticked](CaptureFamily &f, Context &c) { f.setContinuousTicked(c, ticked); });
        m_controller.afterEvent();
    });
    connect(m_c.start, &QPushButton::clicked, this, [this] {
        m_controller.session().act<CaptureFamily>(m_controller.now(), [](CaptureFamily &f, Context &c) { f.startStop(c); });
        m_controller.afterEvent();
    });
    connect(m_c.openImage, &QAction::triggered, this, &CaptureActions::openImage);
    connect(m_c.saveImage, &QAction::triggered, this, &CaptureActions::saveImage);
}

void CaptureActions::capture()
{
    Session &s = m_controller.session();
    s.act<CaptureFamily>(m_controller.now(), [](CaptureFamily &f, Context &c) { f.prepare(c); });
    if (!m_dialogs.waitForFinger(m_window))
        return;
    s.act<CaptureFamily>(m_controller.now(), [](CaptureFamily &f, Context &c) { f.capture(c); });
    m_controller.afterEvent();
}

void CaptureActions::openImage()
{
    const QString path = m_dialogs.openImage(m_window);
    if (path.isEmpty())
        return;
    Session &s = m_controller.session();
    const View &v = s.view();
    const ImageFormat format = imageFormatOf(path.toStdString());
    std::optional<std::string> bytes;
    if (format != ImageFormat::Unsupported)
        bytes = suite::readFile(QFile::encodeName(path).toStdString());
    const ImageLoad load = corvex::loadImage(format, bytes, v.imageWidth, v.imageHeight);
    s.act<CaptureFamily>(m_controller.now(), [&load](CaptureFamily &f, Context &c) { f.opened(c, load); });
}

void CaptureActions::saveImage()
{
    const QString path = m_dialogs.saveImage(m_window);
    if (path.isEmpty())
        return;
    Session &s = m_controller.session();
    const View &v = s.view();
    const ImageSave saved = corvex::saveImage(imageFormatOf(path.toStdString()), s.image(), v.imageWidth, v.imageHeight);
    std::string failure = saved.failure;
    if (saved.bytes) {
        std::string error;
        if (!suite::writeFileAtomic(QFile::encodeName(path).toStdString(), *saved.bytes, &error))
            failure = error;
    }
    if (!failure.empty())
        s.act<CaptureFamily>(m_controller.now(), [&failure](CaptureFamily &f, Context &c) { f.fileFailed(c, failure); });
}

void CaptureActions::refresh()
{
    Session &s = m_controller.session();
    const CaptureFamily *f = s.family<CaptureFamily>();
    if (!f)
        return;
    const View &v = s.view();
    const bool allowed = v.panel.captureAndMatching;
    m_c.capture->setEnabled(allowed && !f->looping());
    m_c.continuous->setEnabled(allowed);
    if (!allowed && m_c.continuous->isChecked()) {
        const QSignalBlocker block(m_c.continuous);
        m_c.continuous->setChecked(false);
    }
    m_c.start->setEnabled(allowed && f->continuousTicked());
    m_c.start->setText(QString::fromLatin1(f->startCaption()));
    m_c.success->setText(QString::number(f->successes()));
    m_c.fail->setText(QString::number(f->failures()));
    m_c.cancel->setEnabled(v.panel.identifyCancelStatus && !f->looping());
    const bool model = v.imageWidth > 0;
    m_c.openImage->setEnabled(model);
    m_c.saveImage->setEnabled(model);
}
