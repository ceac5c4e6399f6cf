// Identity of a pending notification.
#include "Alerts/PendingAlert.hpp"

namespace tw {

std::string PendingAlert::id() const {
    std::string text = accountID.uuidString();
    text += '.';
    text += key;
    return text;
}

} // namespace tw
