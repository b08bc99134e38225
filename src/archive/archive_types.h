// The enumerations, option sets and event signatures that the archive model,
// the zip writer and the zipper component share.
//
// Events are std::function members; the first argument is the object that
// raised the notification (the archive, or the zipper when it relays one).
// Writable flags are bool& and preset by the raiser: Abort to false, Confirm
// to true.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace tavzip {

// Base of every archive-side object that raises events, so that one event
// signature serves the archive and the component relaying its notifications.
class TAbObject {
public:
    virtual ~TAbObject() = default;
};

class TAbArchiveItem;

// The change waiting for an item at the next save.
enum TAbItemAction : uint8_t {
    iaFailed = 0,
    iaNone = 1,
    iaAdd = 2,
    iaDelete = 3,
    iaFreshen = 4,
    iaMove = 5,
    iaReplace = 6,
    iaStreamAdd = 7,
};

enum TAbArchiveState : uint8_t { stInvalid = 0, stIdle = 1, stBusy = 2 };

enum TAbStoreOption : uint8_t {
    soStripDrive = 0,
    soStripPath = 1,
    soRemoveDots = 2,
    soRecurse = 3,
    soFreshen = 4,
    soReplace = 5,
};

// A set of store options, one bit per option.
class TAbStoreOptions {
public:
    constexpr TAbStoreOptions() = default;
    constexpr TAbStoreOptions(std::initializer_list<TAbStoreOption> options) {
        for (TAbStoreOption o : options) bits_ = static_cast<uint8_t>(bits_ | (1u << o));
    }
    constexpr bool Contains(TAbStoreOption o) const { return (bits_ >> o) & 1u; }
    constexpr void Include(TAbStoreOption o) { bits_ = static_cast<uint8_t>(bits_ | (1u << o)); }
    constexpr void Exclude(TAbStoreOption o) { bits_ = static_cast<uint8_t>(bits_ & ~(1u << o)); }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TAbStoreOptions&) const = default;

private:
    uint8_t bits_ = 0;
};

enum TAbProcessType : uint8_t {
    ptAdd = 0,
    ptDelete = 1,
    ptExtract = 2,
    ptFreshen = 3,
    ptMove = 4,
    ptReplace = 5,
    ptFoundUnhandled = 6,
};

// The class of an item failure: which kind of error stopped it
// (ErrorClassOf in archive.h sorts an error into one).
enum TAbErrorClass : uint8_t {
    ecVantrel = 0,          // the archive layer's own errors (EAbException and its kin), with their codes
    ecInOutError = 1,       // the host's input/output errors, with the system's error number
    ecFilerError = 2,       // a stream's read or write error
    ecFileCreateError = 3,  // a file that could not be created
    ecFileOpenError = 4,    // a file that could not be opened
    ecCabError = 5,         // not given by this program
    ecOther = 6,            // anything else
};

enum TAbZipSupportedMethod : uint8_t { smStored = 0, smDeflated = 1, smBestMethod = 2 };

enum TAbZipDeflationOption : uint8_t { doInvalid = 0, doNormal = 1, doMaximum = 2, doFast = 3, doSuperFast = 4 };

using TAbArchiveEvent = std::function<void(TAbObject& Sender)>;
using TAbArchiveConfirmEvent = std::function<void(TAbObject& Sender, bool& Confirm)>;
using TAbArchiveProgressEvent = std::function<void(TAbObject& Sender, uint8_t Progress, bool& Abort)>;
using TAbArchiveItemProgressEvent =
    std::function<void(TAbObject& Sender, TAbArchiveItem& Item, uint8_t Progress, bool& Abort)>;
using TAbArchiveItemConfirmEvent =
    std::function<void(TAbObject& Sender, TAbArchiveItem& Item, TAbProcessType ProcessType, bool& Confirm)>;
using TAbArchiveItemFailureEvent = std::function<void(TAbObject& Sender, TAbArchiveItem& Item,
                                                      TAbProcessType ProcessType, TAbErrorClass ErrorClass,
                                                      int32_t ErrorCode)>;
using TAbRequestImageEvent =
    std::function<void(TAbObject& Sender, int32_t ImageNumber, std::string& ImageName, bool& Abort)>;
using TAbRequestDiskEvent = std::function<void(TAbObject& Sender, bool& Abort)>;
using TAbRequestNthDiskEvent = std::function<void(TAbObject& Sender, uint8_t DiskNumber, bool& Abort)>;

// The item progress hook: a percentage for the item being written.
using TAbProgressEvent = std::function<void(uint8_t Progress, bool& Abort)>;

}  // namespace tavzip
