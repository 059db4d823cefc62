// The six table-file editors: a text box with open, save and clear, and for
// four of them a hidden record generator (Ctrl+Alt+double-click on the top
// panel shows it).
#pragma once

#include "quorix2/settings.h"

#include <QDialog>

#include <functional>

class Dialogs;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;

enum class EditorKind { Parameters, Cards, Schedules, Messages, Bells, Collection };

class TopPanel;
struct FileRequest;

class TableEditor final : public QDialog {
    Q_OBJECT
public:
    TableEditor(EditorKind kind, quorix2::Registry &registry, Dialogs &dialogs, QWidget *parent = nullptr);

    EditorKind kind() const { return m_kind; }
    // The collector whose settings the dialogs start from.
    void setCollector(int collector) { m_collector = collector; }
    bool generatorShown() const;
    // Random card numbers come from here (1 to 99998); tests set their own.
    void setDraw(std::function<std::int64_t()> draw) { m_draw = std::move(draw); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFile();
    void saveFile();
    void clear();
    void toggleGenerator();
    void setGeneratorShown(bool shown);
    void generate();
    FileRequest request(const QString &title) const;

    EditorKind m_kind;
    quorix2::Registry &m_registry;
    Dialogs &m_dialogs;
    int m_collector = 1;
    std::function<std::int64_t()> m_draw;
    TopPanel *m_panel = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QStatusBar *m_status = nullptr;
    QList<QWidget *> m_generator;
    QSpinBox *m_quantity = nullptr;
    QRadioButton *m_random = nullptr;
    QCheckBox *m_keypad = nullptr;
};
