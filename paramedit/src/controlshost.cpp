#include "paramedit/controlshost.h"

#include "paramedit/q1form.h"
#include "paramedit/q1line.h"
#include "paramedit/q1rules.h"
#include "paramedit/q2form.h"
#include "paramedit/q2line.h"
#include "paramedit/q2rules.h"

#include <algorithm>

namespace paramedit {

long collectorMaximum(Editor editor)
{
    return editor == Editor::QII ? 255 : 99;
}

ControlsHost::ControlsHost(Editor editor, int currentYear)
    : editor(editor), currentYear(currentYear), controls(editor == Editor::QII ? q2::defaults() : q1::defaults())
{
}

void ControlsHost::message(Icon icon, const std::string &text)
{
    shown.emplace_back(icon, text);
    if (onMessage)
        onMessage(icon, text);
}

bool ControlsHost::buildLine(std::string &line, std::string &error)
{
    q2::Built b = editor == Editor::QII ? q2::buildLine(controls) : q1::buildLine(controls);
    line = b.line;
    error = b.error;
    return b.ok();
}

bool ControlsHost::applyLine(const std::string &line, std::string &error)
{
    error = editor == Editor::QII ? q2::applyLine(line, controls) : q1::applyLine(line, controls, currentYear);
    if (editor == Editor::QII)
        q2::applyRules(controls, ',');
    else
        q1::applyRules(controls, ',');
    return error.empty();
}

void ControlsHost::setCollector(long number)
{
    controls.set(q2::kCollector, std::clamp(number, 1L, collectorMaximum(editor)));
}

long ControlsHost::collector()
{
    return controls.number(q2::kCollector);
}

} // namespace paramedit
