#include "settingswindow.h"

#include "dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using quorix2::SettingsField;

namespace {

struct Row {
    SettingsField field;
    const char *edit;
    const char *button;
    const char *label;
};

const Row kRows[8] = {
    {SettingsField::ParameterFile, "edtArqtabpar", "spbtnArqtabpar", "Arquivo da tabela de parâmetros:"},
    {SettingsField::FunctionsFile, "edtArqtabfun", "spbtnArqtabfun", "Arquivo da tabela de funções:"},
    {SettingsField::CardFile, "edtArqtabcar", "spbtnArqtabcar", "Arquivo da tabela de cartões:"},
    {SettingsField::ScheduleFile, "edtArqtabjor", "spbtnArqtabjor", "Arquivo da tabela de jornadas:"},
    {SettingsField::MessageFile, "edtArqtabmen", "spbtnArqtabmen", "Arquivo da tabela de mensagens:"},
    {SettingsField::BellFile, "edtArqtabtoq", "spbtnArqtabtoq", "Arquivo da tabela de toques do sinaleiro:"},
    {SettingsField::FirmwareFile, "edtArqatufir", "spbtnArqatufir", "Arquivo para atualização do firmware:"},
    {SettingsField::CollectionFolder, "edtLocarmarqcol", "spbtnLocarmarqcol",
     "Local de armazenamento dos arquivos de coleta:"},
};

} // namespace

SettingsWindow::SettingsWindow(quorix2::Registry &registry, Dialogs &dialogs, std::function<int()> collector,
                               QWidget *parent)
    : QDialog(parent), m_registry(registry), m_dialogs(dialogs), m_collector(std::move(collector))
{
    setObjectName("frmConfiguracoes");
    setWindowTitle(QString::fromUtf8("Configurações"));
    setModal(true);

    auto *tools = new QToolBar(this);
    tools->setObjectName("ToolBar1");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto addTool = [&](const char *name, const QString &text, auto slot) {
        QAction *a = tools->addAction(text);
        a->setObjectName(name);
        tools->widgetForAction(a)->setObjectName(QString(name) + "Button");
        connect(a, &QAction::triggered, this, slot);
    };
    addTool("tbtnAbrirarquivo", "Abrir arquivo", &SettingsWindow::openFile);
    addTool("tbtnSalvararquivo", "Salvar arquivo", &SettingsWindow::saveFile);
    addTool("tbtnFechar", "Fechar", &QDialog::accept);

    auto *grid = new QGridLayout;
    m_model = new QComboBox(this);
    m_model->setObjectName("cmbxModeloIHM");
    m_model->addItems({QString::fromStdString(std::string(quorix2::kModelQI)),
                       QString::fromStdString(std::string(quorix2::kModelQII))});
    grid->addWidget(new QLabel("Modelo IHM", this), 0, 0);
    grid->addWidget(m_model, 0, 1, 1, 2);
    int row = 1;
    for (int i = 0; i < 8; ++i, ++row) {
        const Row &r = kRows[i];
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(r.edit);
        m_edits[i]->setMinimumWidth(360);
        auto *button = new QToolButton(this);
        button->setObjectName(r.button);
        button->setText("...");
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        grid->addWidget(m_edits[i], row, 1);
        grid->addWidget(button, row, 2);
        connect(button, &QToolButton::clicked, this, [this, f = r.field] { browse(f); });
        connect(m_edits[i], &QLineEdit::textChanged, this, &SettingsWindow::store);
    }
    m_layout = new QComboBox(this);
    m_layout->setObjectName("cmbxLayoutdosarquivos");
    m_layout->addItems({"Quorix/Tandel", "Quorix/Tandel II", "TAMIR Lumo"});
    grid->addWidget(new QLabel("Layout dos arquivos de coleta:", this), row, 0);
    grid->addWidget(m_layout, row, 1, 1, 2);
    connect(m_model, &QComboBox::currentIndexChanged, this, &SettingsWindow::store);
    connect(m_layout, &QComboBox::currentIndexChanged, this, &SettingsWindow::store);

    auto *box = new QVBoxLayout(this);
    box->setMenuBar(tools);
    box->addLayout(grid);
    box->addStretch();
    refresh();
}

void SettingsWindow::refresh()
{
    m_refreshing = true;
    auto &s = m_registry.current();
    m_model->setCurrentIndex(s.isQI() ? 0 : 1);
    for (int i = 0; i < 8; ++i)
        m_edits[i]->setText(QString::fromStdString(quorix2::fieldOf(s, kRows[i].field)));
    m_layout->setCurrentIndex(static_cast<int>(s.layout));
    m_refreshing = false;
}

void SettingsWindow::store()
{
    if (m_refreshing)
        return;
    auto &s = m_registry.current();
    s.model = m_model->currentText().toStdString();
    for (int i = 0; i < 8; ++i)
        quorix2::fieldOf(s, kRows[i].field) = m_edits[i]->text().toStdString();
    s.layout = static_cast<quorix2::Layout>(std::max(0, m_layout->currentIndex()));
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    m_registry.load(m_registry.settingsPath(m_collector()));
    refresh();
    QDialog::showEvent(event);
}

void SettingsWindow::browse(SettingsField field)
{
    auto start = quorix2::browseStart(field, m_registry.current(), m_collector(), m_registry);
    QString chosen;
    if (field == SettingsField::CollectionFolder)
        chosen = m_dialogs.chooseFolder(this, qs(start.title), qs(start.folder));
    else
        chosen = m_dialogs.openFile(this, {"Abrir arquivo", qs(start.folder), qs(start.name), qs(start.filter)});
    if (chosen.isEmpty())
        return;
    for (int i = 0; i < 8; ++i)
        if (kRows[i].field == field)
            m_edits[i]->setText(chosen);
}

void SettingsWindow::openFile()
{
    QString path = m_dialogs.openFile(this, {"Abrir arquivo", qs(m_registry.programFolder()),
                                             qs(quorix2::settingsFileName(m_collector())),
                                             QString::fromUtf8("Configuração (*.ini)|*.ini")});
    if (path.isEmpty())
        return;
    std::string error;
    if (!m_registry.load(ss(path), &error))
        m_dialogs.message(this, quorix2::Icon::Error, qs(error));
    refresh();
}

void SettingsWindow::saveFile()
{
    QString path = m_dialogs.saveFile(this, {"Salvar arquivo", qs(m_registry.programFolder()),
                                             qs(quorix2::settingsFileName(m_collector())),
                                             QString::fromUtf8("Configuração (*.ini)|*.ini")});
    if (path.isEmpty())
        return;
    std::string error;
    if (!m_registry.save(ss(path), &error))
        m_dialogs.message(this, quorix2::Icon::Error, qs(error));
}
