#pragma once
// The control's events, delivered to every subscriber in the order they
// subscribed, on the thread that fires them (the UI thread). A subscriber
// keeps the token; dropping it unsubscribes. The list is the one listener
// list of every level (engine/core/SgSubscribers.h).
#include <string>

#include "control/FennixValue.h"
#include "control/FennixExport.h"
#include "engine/core/SgSubscribers.h"

namespace fennix {

struct FENNIX_API FennixEvent {
    int dispid = 0;
    std::string name;
    DispArgs params;
};

using FennixEventList = SgListeners<void(const FennixEvent &)>;

} // namespace fennix
