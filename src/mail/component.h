// TIdComponent: the base of the network classes. It carries the status event
// and the work accounting that turns bytes moved on the connection into
// OnWorkBegin / OnWork / OnWorkEnd events.
//
// Work is counted per mode (read, write). StartWork opens a span and may be
// nested; only the outermost StartWork resets the count and fires
// OnWorkBegin, only the matching outermost EndWork fires OnWorkEnd. AddWork
// outside any span changes nothing, so the channel can report every byte it
// moves and the application still hears only about the spans it cares for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavzip {

enum TWorkMode { wmRead, wmWrite };

enum TIdStatus {
    hsResolving,
    hsConnecting,
    hsConnected,
    hsDisconnecting,
    hsDisconnected,
    hsStatusText,
    ftpTransfer,
    ftpReady,
    ftpAborted,
};

class TIdComponent;

using TIdStatusEvent = std::function<void(TIdComponent& ASender, TIdStatus AStatus, const std::string& AStatusText)>;
using TWorkBeginEvent = std::function<void(TIdComponent& Sender, TWorkMode AWorkMode, int32_t AWorkCountMax)>;
using TWorkEvent = std::function<void(TIdComponent& Sender, TWorkMode AWorkMode, int32_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TIdComponent& Sender, TWorkMode AWorkMode)>;

class TIdComponent {
public:
    TIdComponent() = default;
    virtual ~TIdComponent() = default;
    TIdComponent(const TIdComponent&) = delete;
    TIdComponent& operator=(const TIdComponent&) = delete;

    TIdStatusEvent OnStatus;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;
    TWorkEndEvent OnWorkEnd;

    // Opens a work span of the mode; maximum is passed on to OnWorkBegin.
    void StartWork(TWorkMode mode, int32_t maximum);
    // Adds n to the mode's running count and reports the total (not n).
    void AddWork(TWorkMode mode, int32_t n);
    void EndWork(TWorkMode mode);

    // Fires OnStatus with the status text; argument fills the "%s" of the
    // statuses that take one and is ignored by the others.
    void ReportStatus(TIdStatus status, const std::string& argument = std::string());
    // The text ReportStatus gives for a status and its argument.
    static std::string StatusText(TIdStatus status, const std::string& argument);

private:
    struct TWorkInfo {
        int32_t Count = 0;
        int32_t Max = 0;
        int32_t Level = 0;
    };
    TWorkInfo work_[2];
};

}  // namespace tavzip
