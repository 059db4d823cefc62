// Parameter values between the window and the collector line: what each
// control sends, and what a read reply does to the controls.
#pragma once

#include "paramedit/controls.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantaconfig2 {

// The window as the exchange sees it: its named controls and the ten
// function messages (Windows-1252 texts).
struct Form {
    paramedit::Controls controls;
    std::array<std::string, 10> messages;
};

// What a reply changes: only the controls and message rows it touched.
struct FormChange {
    paramedit::Controls controls;
    std::map<int, std::string> messages;   // row 0..9
    bool empty() const
    {
        return controls.numbers.empty() && controls.texts.empty() && messages.empty();
    }
};

// `change` made to `form`; a message row outside 0..9 changes nothing.
void applyChange(Form &form, const FormChange &change);

// The value text written for parameter `n`; nullopt when the control's
// content cannot be coded (a master card that is not a number).
std::optional<std::string> encodeValue(int n, const Form &form);

// Read replies of one exchange applied to the form. Channel times are
// shown once the last output of the channel has been read: the largest of
// the times received for it.
class ReadBack {
public:
    enum class Result { Applied, Unchanged, NotANumber };
    // `form` is the window as it is now (with the earlier replies of the
    // exchange applied).
    Result apply(int n, std::string_view value, const Form &form, FormChange &change);

private:
    std::array<long, 4> m_largestTime{};
};

} // namespace vantaconfig2
