#include "tableeditor.h"

#include "dialogs.h"
#include "quorix2/generators.h"

#include "suite/cp1252.h"
#include "suite/fileio.h"
#include "suite/text.h"

#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

#include <random>

using quorix2::SettingsField;

class TopPanel final : public QFrame {
public:
    explicit TopPanel(QWidget *parent) : QFrame(parent) {}
    std::function<void()> onSecretDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const auto both = Qt::ControlModifier | Qt::AltModifier;
        if ((event->modifiers() & both) == both && onSecretDoubleClick)
            onSecretDoubleClick();
        QFrame::mouseDoubleClickEvent(event);
    }
};

namespace {

struct Kind {
    const char *name;
    const char *caption;
    SettingsField field;
    const char *prefix;      // default name + collector number; none for collections
    const char *label;       // generator label; none without a generator
    int maximum;
};

const Kind &describe(EditorKind k)
{
    static const Kind kinds[] = {
        {"frmArquivoparametros", "Tabela de parâmetros", SettingsField::ParameterFile, "tabpar", nullptr, 0},
        {"frmArquivocartoes", "Tabela de cartões", SettingsField::CardFile, "tabcar", "Qt. registros:", 30000},
        {"frmArquivojornadas", "Tabela de jornadas", SettingsField::ScheduleFile, "tabjor", "Núm. tabela:", 1000},
        {"frmArquivomensagens", "Tabela de mensagens", SettingsField::MessageFile, "tabmen", "Qt. registros:", 255},
        {"frmArquivotoques", "Tabela de toques do sinaleiro", SettingsField::BellFile, "tabtoq", "Qt. registros:", 255},
        {"frmArquivocoleta", "Arquivo de coleta", SettingsField::CollectionFolder, nullptr, nullptr, 0},
    };
    return kinds[static_cast<int>(k)];
}

QString fromDisk(const std::string &bytes)
{
    QStringList lines;
    for (const auto &l : suite::splitLines(bytes))
        lines << QString::fromStdString(suite::cp1252::toUtf8(l));
    return lines.join('\n');
}

std::string toDisk(const QString &text)
{
    std::vector<std::string> lines;
    if (!text.isEmpty())
        for (const QString &l : text.split('\n'))
            lines.push_back(suite::cp1252::fromUtf8(l.toStdString()));
    return suite::joinLinesCrlf(lines);
}

} // namespace

TableEditor::TableEditor(EditorKind kind, quorix2::Registry &registry, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_registry(registry), m_dialogs(dialogs)
{
    const Kind &k = describe(kind);
    setObjectName(k.name);
    setWindowTitle(QString::fromUtf8(k.caption));
    setModal(true);
    resize(640, 480);

    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    m_draw = [generator] {
        return std::uniform_int_distribution<std::int64_t>(1, quorix2::kRandomCardLimit)(*generator);
    };

    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName("MainMenu1");
    QMenu *file = menuBar->addMenu("&Arquivo");
    file->setObjectName("mnuArquivo");
    auto addItem = [&](QMenu *menu, const char *name, const QString &text, auto slot) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addItem(file, "mniAbrir", "&Abrir...", &TableEditor::openFile);
    addItem(file, "mniSalvar", "&Salvar...", &TableEditor::saveFile);
    addItem(file, "mniLimparjanela", "&Limpar janela", &TableEditor::clear);
    addItem(file, "mniFechar", "&Fechar", &QDialog::close);

    m_panel = new TopPanel(this);
    m_panel->setObjectName("pnlTop");
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->onSecretDoubleClick = [this] { toggleGenerator(); };
    // Buttons on the first row; the generator, when shown, on the second.
    auto *rows = new QVBoxLayout(m_panel);
    auto *row = new QHBoxLayout;
    auto *generatorRow = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(generatorRow);
    auto addButton = [&](const char *name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, m_panel);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    addButton("btbtnAbrirarquivo", "Abrir arquivo", &TableEditor::openFile);
    addButton("btbtnSalvararquivo", "Salvar arquivo", &TableEditor::saveFile);
    addButton("btbtnLimparjanela", "Limpar janela", &TableEditor::clear);
    addButton("btbtnFechar", "Fechar", &QDialog::close);
    row->addStretch();

    if (k.label) {
        row = generatorRow;
        auto *label = new QLabel(QString::fromUtf8(k.label), m_panel);
        label->setObjectName("lblQtregistros");
        m_quantity = new QSpinBox(m_panel);
        m_quantity->setObjectName("spnedtQtregistros");
        m_quantity->setRange(1, k.maximum);
        m_quantity->setValue(1);
        row->addWidget(label);
        row->addWidget(m_quantity);
        m_generator << label << m_quantity;
        if (kind == EditorKind::Cards) {
            auto *sequential = new QRadioButton("Sequencial", m_panel);
            sequential->setObjectName("rdbtnSequencial");
            sequential->setChecked(true);
            m_random = new QRadioButton(QString::fromUtf8("Randômico"), m_panel);
            m_random->setObjectName("rdbtnRandomico");
            m_keypad = new QCheckBox("Batida Via Teclado", m_panel);
            m_keypad->setObjectName("chkbxBatidaviateclado");
            row->addWidget(sequential);
            row->addWidget(m_random);
            row->addWidget(m_keypad);
            m_generator << sequential << m_random << m_keypad;
        }
        m_generator << addButton("btbtnGerarregistros", "Gerar registros", &TableEditor::generate);
        row->addStretch();
        setGeneratorShown(false);
    }

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("Memo1");
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    m_memo->setFont(courier);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName("PopupMenu1");
    addItem(popup, "mniLimpar", "&Limpar", &TableEditor::clear);
    connect(m_memo, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(m_memo->viewport()->mapToGlobal(p)); });
    if (kind == EditorKind::Parameters || kind == EditorKind::Collection)
        m_memo->viewport()->installEventFilter(this);

    m_status = new QStatusBar(this);
    m_status->setObjectName("StatusBar1");
    m_status->setSizeGripEnabled(false);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->setMenuBar(menuBar);
    box->addWidget(m_panel);
    box->addWidget(m_memo, 1);
    box->addWidget(m_status);
}

bool TableEditor::generatorShown() const
{
    return !m_generator.isEmpty() && !m_generator.first()->isHidden();
}

void TableEditor::setGeneratorShown(bool shown)
{
    for (QWidget *w : m_generator)
        w->setVisible(shown);
}

void TableEditor::toggleGenerator()
{
    setGeneratorShown(!generatorShown());
}

void TableEditor::closeEvent(QCloseEvent *event)
{
    setGeneratorShown(false);
    QDialog::closeEvent(event);
}

void TableEditor::hideEvent(QHideEvent *event)
{
    setGeneratorShown(false);
    QDialog::hideEvent(event);
}

bool TableEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonDblClick)
        clear();
    return QDialog::eventFilter(watched, event);
}

FileRequest TableEditor::request(const QString &title) const
{
    const Kind &k = describe(m_kind);
    quorix2::CollectorSettings s = m_registry.current();
    const std::string &value = quorix2::fieldOf(s, k.field);
    FileRequest r{title, {}, {}, "Arquivo texto (*.txt)|*.txt"};
    if (m_kind == EditorKind::Collection) {
        r.folder = qs(value.empty() ? m_registry.folder(quorix2::kCollectionsFolder) : value);
    } else if (value.empty()) {
        r.folder = qs(m_registry.folder(quorix2::kTablesFolder));
        r.name = qs(k.prefix + std::to_string(m_collector));
    } else {
        r.folder = qs(suite::folderOf(value));
        r.name = qs(quorix2::fileNameOf(value));
    }
    return r;
}

void TableEditor::openFile()
{
    QString path = m_dialogs.openFile(this, request("Abrir arquivo"));
    if (path.isEmpty())
        return;
    suite::FileError error;
    auto bytes = suite::readFile(ss(path), error);
    if (!bytes) {
        m_dialogs.message(this, quorix2::Icon::Error, qs(suite::fileErrorText(error)));
        return;
    }
    m_memo->clear();
    m_memo->setPlainText(fromDisk(*bytes));
    m_status->showMessage(path);
}

void TableEditor::saveFile()
{
    QString path = m_dialogs.saveFile(this, request("Salvar arquivo"));
    if (path.isEmpty())
        return;
    suite::FileError error;
    if (!suite::writeFileAtomic(ss(path), toDisk(m_memo->toPlainText()), error)) {
        m_dialogs.message(this, quorix2::Icon::Error, qs(suite::fileErrorText(error)));
        return;
    }
    m_status->showMessage(path);
}

void TableEditor::clear()
{
    m_memo->clear();
}

void TableEditor::generate()
{
    const int q = m_quantity->value();
    std::vector<std::string> lines;
    switch (m_kind) {
    case EditorKind::Cards: {
        lines = quorix2::generateCards(q, m_random->isChecked(), m_keypad->isChecked(), m_draw);
        // The records go through "temp.txt" in the working folder.
        std::string path = QDir::current().filePath("temp.txt").toStdString();
        suite::FileError error;
        if (!suite::writeFileAtomic(path, suite::joinLinesCrlf(lines), error)) {
            m_dialogs.message(this, quorix2::Icon::Error, qs(suite::fileErrorText(error)));
            return;
        }
        auto bytes = suite::readFile(path, error);
        if (!bytes) {
            m_dialogs.message(this, quorix2::Icon::Error, qs(suite::fileErrorText(error)));
            return;
        }
        m_memo->setPlainText(fromDisk(*bytes));
        return;
    }
    case EditorKind::Schedules: lines = quorix2::generateSchedules(q); break;
    case EditorKind::Messages: lines = quorix2::generateMessages(q); break;
    case EditorKind::Bells: lines = quorix2::generateBells(q); break;
    default: return;
    }
    QStringList text;
    for (const auto &l : lines)
        text << QString::fromStdString(l);
    m_memo->appendPlainText(text.join('\n'));
}
