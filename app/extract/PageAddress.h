#pragma once

#include <QString>

namespace pellucor {

// The outcome of the page address rule: accepted, or refused with the status
// line message of the first check that failed.
struct AddressVerdict
{
    bool accepted = false;
    QString message; // empty when accepted

    explicit operator bool() const { return accepted; }
};

// The address rule applied to the text of the address box, exactly as typed.
AddressVerdict checkPageAddressText(const QString& text, const QString& photoPagePrefix);

} // namespace pellucor
