#include "quorix2/winargs.h"

namespace quorix2 {
namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string quoteArgument(std::string_view text)
{
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::vector<std::string> splitArguments(std::string_view text)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    for (;;) {
        while (i < n && blank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool inQuotes = false;
        while (i < n && (inQuotes || !blank(text[i]))) {
            if (text[i] == '\\') {
                std::size_t count = 0;
                while (i < n && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && text[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote to the code below.
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (text[i] == '"') {
                if (inQuotes && i + 1 < n && text[i + 1] == '"') {
                    arg += '"';   // "" inside quotes is one quote
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            arg += text[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

SplitCommand splitCommandLine(std::string_view line,
                              const std::function<bool(const std::string &)> &exists)
{
    std::size_t i = 0;
    while (i < line.size() && blank(line[i]))
        ++i;
    line.remove_prefix(i);
    SplitCommand out;
    if (line.empty())
        return out;
    if (line.front() == '"') {
        auto close = line.find('"', 1);
        if (close == std::string_view::npos) {
            out.program = std::string(line.substr(1));
            return out;
        }
        out.program = std::string(line.substr(1, close - 1));
        out.arguments = splitArguments(line.substr(close + 1));
        return out;
    }
    // Unquoted: try "a", "a b", "a b c", ... up to the first quote.
    std::size_t limit = line.find('"');
    if (limit == std::string_view::npos)
        limit = line.size();
    std::size_t firstEnd = std::string_view::npos;
    std::size_t pos = 0;
    while (pos <= limit) {
        std::size_t end = pos;
        while (end < limit && !blank(line[end]))
            ++end;
        if (firstEnd == std::string_view::npos)
            firstEnd = end;
        std::string candidate(line.substr(0, end));
        if (exists(candidate)) {
            out.program = std::move(candidate);
            out.arguments = splitArguments(line.substr(end));
            return out;
        }
        if (end >= limit)
            break;
        pos = end;
        while (pos < limit && blank(line[pos]))
            ++pos;
        if (pos >= limit)
            break;
    }
    out.program = std::string(line.substr(0, firstEnd));
    out.arguments = splitArguments(line.substr(firstEnd));
    return out;
}

} // namespace quorix2
