/*
 * Implements the per-mode work spans and the status texts passed to OnStatus. Each event fires
 * only when its handler is set.
 */
#include "mail/component.h"

namespace tavzip {

void TIdComponent::StartWork(TWorkMode mode, int32_t maximum) {
    TWorkInfo& w = work_[mode];
    ++w.Level;
    // Two nested StartWork calls leave Level at 2. The inner call's maximum is dropped and
    // OnWorkBegin fires only once.
    if (w.Level == 1) {
        w.Max = maximum;
        w.Count = 0;
        if (OnWorkBegin) OnWorkBegin(*this, mode, maximum);
    }
}

void TIdComponent::AddWork(TWorkMode mode, int32_t n) {
    TWorkInfo& w = work_[mode];
    if (w.Level < 1) return;
    // Wrap like the 32-bit counter it is instead of overflowing.
    w.Count = static_cast<int32_t>(static_cast<uint32_t>(w.Count) + static_cast<uint32_t>(n));
    if (OnWork) OnWork(*this, mode, w.Count);
}

void TIdComponent::EndWork(TWorkMode mode) {
    TWorkInfo& w = work_[mode];
    // The test comes before the decrement, so OnWorkEnd fires in the call that takes Level from 1
    // to 0.
    if (w.Level == 1 && OnWorkEnd) OnWorkEnd(*this, mode);
    --w.Level;
}

std::string TIdComponent::StatusText(TIdStatus status, const std::string& argument) {
    switch (status) {
        case hsResolving: return "Resolving hostname " + argument + ".";
        case hsConnecting: return "Connecting to " + argument + ".";
        case hsConnected: return "Connected.";
        case hsDisconnecting: return "Disconnecting.";
        case hsDisconnected: return "Disconnected.";
        case hsStatusText:
        case ftpTransfer:
        case ftpReady:
        case ftpAborted: return argument;
    }
    // Reached only for a value outside the enumerators, since all of them return above.
    return argument;
}

void TIdComponent::ReportStatus(TIdStatus status, const std::string& argument) {
    if (OnStatus) OnStatus(*this, status, StatusText(status, argument));
}

}  // namespace tavzip
