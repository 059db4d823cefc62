#include "editorwindow.h"

#include "controlbinding.h"
#include "formbuilder.h"
#include "functionlist.h"
#include "radiogroup.h"

#include "paramedit/q1line.h"
#include "paramedit/q1rules.h"
#include "paramedit/q2form.h"
#include "paramedit/q2line.h"
#include "paramedit/q2rules.h"
#include "paramedit/triggers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using paramedit::Editor;

namespace {

const char *kParameterFilter = "Parâmetros de configuração (*.txt)|*.txt";

} // namespace

EditorWindow::EditorWindow(Editor editor, const QString &programFolder, suite::Files &files, EditorDialogs &dialogs,
                           QWidget *parent)
    : QMainWindow(parent), m_editor(editor), m_programFolder(programFolder), m_dialogs(dialogs),
      m_files(std::make_unique<paramedit::EditorFiles>(files, *this, programFolder.toStdString()))
{
    setObjectName("frmPrincipal");
    m_fileMenu = menuBar()->addMenu("&Arquivo");
    m_fileMenu->setObjectName("mnuArquivo");
    QAction *quit = m_fileMenu->addAction("&Sair");
    quit->setObjectName("mniSair");
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

EditorWindow::~EditorWindow() = default;

void EditorWindow::finish(QTabWidget *tabs, FunctionList *functions, QSpinBox *collector)
{
    m_functions = functions;
    m_collector = collector;

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QString::fromUtf8("Número do coletor:"));
    m_collectorLabel = new QLabel;
    m_collectorLabel->setObjectName("lblNumcol");
    QFont bold = m_collectorLabel->font();
    bold.setBold(true);
    m_collectorLabel->setFont(bold);
    top->addWidget(caption);
    top->addWidget(m_collectorLabel);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(tabs, 1);

    auto *buttons = new QHBoxLayout;
    m_open = form::button("btnAbrirArquivo", "Abrir arquivo");
    m_saveAs = form::button("btnSalvarArquivo", "Salvar arquivo");
    m_save = form::button("btnSalvar", "Salvar");
    auto *close = form::button("btnFechar", "Fechar");
    m_open->setToolTip("Abrir arquivo");
    m_saveAs->setToolTip("Salvar arquivo");
    m_save->setToolTip("Salvar");
    m_save->hide();
    buttons->addWidget(m_open);
    buttons->addWidget(m_saveAs);
    buttons->addWidget(m_save);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(m_open, &QPushButton::clicked, this, &EditorWindow::openFile);
    connect(m_saveAs, &QPushButton::clicked, this, &EditorWindow::saveFileAs);
    connect(m_save, &QPushButton::clicked, this, &EditorWindow::save);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    bindTriggers();
    applyRules();
}

char EditorWindow::decimalSeparator() const
{
    QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? static_cast<char>(point[0].unicode()) : '.';
}

void EditorWindow::bindTriggers()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        paramedit::Trigger t = paramedit::triggerOf(w->objectName().toStdString());
        if (t == paramedit::Trigger::None)
            continue;
        auto run = t == paramedit::Trigger::Rules ? &EditorWindow::applyRules : &EditorWindow::estimateOnly;
        if (auto *g = qobject_cast<RadioGroup *>(w))
            connect(g, &RadioGroup::picked, this, run);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::currentIndexChanged, this, run);
        else if (auto *k = qobject_cast<QCheckBox *>(w))
            connect(k, &QCheckBox::toggled, this, run);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            connect(s, &QSpinBox::valueChanged, this, run);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textEdited, this, [this, e, run] {
                // A total is limited as it is typed: above its maximum it
                // becomes the maximum, 0 becomes 1.
                long max = e->objectName() == QLatin1String(paramedit::q2::kTotalCards.data()) ? 10000 : 250;
                QString limited = QString::fromStdString(paramedit::q2::limitTotal(e->text().toStdString(), max));
                if (limited != e->text())
                    e->setText(limited);
                (this->*run)();
            });
    }
}

void EditorWindow::applyRules()
{
    if (m_applying)
        return;
    m_applying = true;
    paramedit::Controls c = readControls(this);
    paramedit::Effects e = m_editor == Editor::QII ? paramedit::q2::applyRules(c, decimalSeparator())
                                                   : paramedit::q1::applyRules(c, decimalSeparator());
    writeControls(this, c);
    applyEffects(this, e);
    if (m_collectorLabel && m_collector)
        m_collectorLabel->setText(QString::number(m_collector->value()));
    afterRules();
    m_applying = false;
}

void EditorWindow::estimateOnly()
{
    if (m_applying)
        return;
    paramedit::Controls c = readControls(this);
    paramedit::q2::estimate(c, decimalSeparator());
    paramedit::Controls out;
    out.setText(paramedit::q2::kCapacityRecords, c.text(paramedit::q2::kCapacityRecords));
    out.setText(paramedit::q2::kCapacityDays, c.text(paramedit::q2::kCapacityDays));
    writeControls(this, out);
}

bool EditorWindow::startUp(const QStringList &arguments)
{
    std::vector<std::string> args;
    for (const QString &a : arguments)
        args.push_back(a.toStdString());
    auto parsed = paramedit::parseArguments(args);
    parsed.silent = false;
    auto result = m_files->start(parsed);
    if (result == paramedit::EditorFiles::StartResult::Close)
        return false;
    if (m_files->integrated()) {
        m_open->hide();
        m_saveAs->hide();
        m_save->show();
    }
    return true;
}

void EditorWindow::message(paramedit::Icon icon, const std::string &text)
{
    m_dialogs.message(this, icon, QString::fromStdString(text));
}

bool EditorWindow::buildLine(std::string &line, std::string &error)
{
    paramedit::Controls c = readControls(this);
    auto built = m_editor == Editor::QII ? paramedit::q2::buildLine(c) : paramedit::q1::buildLine(c);
    line = built.line;
    error = built.error;
    return built.ok();
}

bool EditorWindow::applyLine(const std::string &line, std::string &error)
{
    paramedit::Controls c = readControls(this);
    error = m_editor == Editor::QII ? paramedit::q2::applyLine(line, c)
                                    : paramedit::q1::applyLine(line, c, QDate::currentDate().year());
    if (error.empty()) {
        m_applying = true;
        writeControls(this, c);
        m_applying = false;
    }
    applyRules();
    return error.empty();
}

void EditorWindow::setCollector(long number)
{
    m_collector->setValue(static_cast<int>(std::clamp(number, 1L, paramedit::collectorMaximum(m_editor))));
    applyRules();
}

long EditorWindow::collector()
{
    return m_collector->value();
}

std::array<std::string, 10> EditorWindow::messages()
{
    return m_functions->messages();
}

void EditorWindow::setMessages(const std::array<std::string, 10> &messages)
{
    m_functions->setMessages(messages);
}

void EditorWindow::openFile()
{
    FileRequest r{"Abrir arquivo", QString::fromStdString(m_files->dialogFolder()),
                  QString::fromStdString(m_files->dialogName()), QString::fromUtf8(kParameterFilter), {}};
    QString path = m_dialogs.openFile(this, r);
    if (!path.isEmpty())
        m_files->open(path.toStdString());
}

void EditorWindow::saveFileAs()
{
    FileRequest r{"Salvar arquivo", QString::fromStdString(m_files->dialogFolder()),
                  QString::fromStdString(m_files->dialogName()),
                  QString::fromUtf8(kParameterFilter) + QString::fromUtf8("|Arquivos de Funções (*.ini)|*.ini"),
                  "txt"};
    QString path = m_dialogs.saveFile(this, r);
    if (!path.isEmpty())
        m_files->saveAs(path.toStdString());
}

void EditorWindow::save()
{
    m_files->save();
}
