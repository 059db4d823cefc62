#include "vantaconfig2/requests.h"

namespace vantaconfig2 {
namespace {

std::vector<int> channel(std::vector<int> head, int firstOutput)
{
    for (int n = firstOutput; n < firstOutput + 12; ++n)
        head.push_back(n);
    return head;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> v;
    for (int n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

} // namespace

const std::vector<int> &readList(Operation op)
{
    static const std::vector<int> none;
    static const std::vector<int> ch1 = channel({36, 37, 38, 39, 40, 41, 42}, 118);
    static const std::vector<int> ch2 = channel({46, 47, 48, 49, 50, 51, 52}, 130);
    static const std::vector<int> ch3 = channel({56, 57, 61, 62, 63}, 142);
    static const std::vector<int> keypad = channel({66, 67, 68}, 154);
    static const std::vector<int> memory = {6, 23, 24, 25, 26, 173};
    static const std::vector<int> schedule = {74, 75, 170, 76, 171, 78, 79, 80, 172};
    static const std::vector<int> other = {81, 84,  85,  86,  87,  88,  89,  90, 91, 92,
                                           96, 166, 281, 167, 282, 168, 169, 96, 82, 83};
    static const std::vector<int> functions = range(98, 117);
    static const std::vector<int> events = range(283, 286);
    switch (op) {
    case Operation::Channel1: return ch1;
    case Operation::Channel2: return ch2;
    case Operation::Channel3: return ch3;
    case Operation::Keypad: return keypad;
    case Operation::Memory: return memory;
    case Operation::Schedule: return schedule;
    case Operation::Other: return other;
    case Operation::Functions: return functions;
    case Operation::Events: return events;
    case Operation::Idle: break;
    }
    return none;
}

const std::vector<int> &writeList(Operation op)
{
    // The memory size is never written, and the card total goes out under
    // its writing number.
    static const std::vector<int> memory = {622, 24, 25, 26, 173};
    if (op == Operation::Memory)
        return memory;
    return readList(op);
}

int firstOutput(Operation op)
{
    switch (op) {
    case Operation::Channel1: return 118;
    case Operation::Channel2: return 130;
    case Operation::Channel3: return 142;
    case Operation::Keypad: return 154;
    default: return 0;
    }
}

bool isChannel(Operation op)
{
    return firstOutput(op) != 0;
}

int channelIndex(Operation op)
{
    return isChannel(op) ? static_cast<int>(op) - static_cast<int>(Operation::Channel1) : -1;
}

} // namespace vantaconfig2
