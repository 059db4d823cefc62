// An editor with no window: its controls as plain values. The "/ns" runs
// use it, and so do the tests of the file side.
#pragma once

#include "paramedit/controls.h"
#include "paramedit/editorfiles.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paramedit {

enum class Editor {
    QII,   // ten-field line, collectors 1 to 255
    QI,    // 65-field line, collectors 1 to 99
};

class ControlsHost final : public EditorHost {
public:
    ControlsHost(Editor editor, int currentYear);

    void message(Icon icon, const std::string &text) override;
    bool buildLine(std::string &line, std::string &error) override;
    bool applyLine(const std::string &line, std::string &error) override;
    void setCollector(long number) override;
    long collector() override;
    std::array<std::string, 10> messages() override { return functionTexts; }
    void setMessages(const std::array<std::string, 10> &m) override { functionTexts = m; }

    Editor editor;
    int currentYear;
    Controls controls;
    std::array<std::string, 10> functionTexts;
    std::vector<std::pair<Icon, std::string>> shown;
    // Called for every message as well, when set (the "/ns" run prints them).
    std::function<void(Icon, const std::string &)> onMessage;
};

// The collector number's range of each editor.
long collectorMaximum(Editor editor);

} // namespace paramedit
