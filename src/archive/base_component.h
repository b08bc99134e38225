// TAbBaseComponent: the common base of the zipper, the meter links and the
// meters. It gives the read-only Version text and removal notifications:
// a component that links to another (a zipper to its meter links, a link to
// its meter) asks to be told when that one is destroyed, and forgets it then.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_types.h"

namespace tavzip {

enum TAbOperation : uint8_t { opInsert = 0, opRemove = 1 };

class TAbBaseComponent : public TAbObject {
public:
    TAbBaseComponent() = default;
    ~TAbBaseComponent() override;
    TAbBaseComponent(const TAbBaseComponent&) = delete;
    TAbBaseComponent& operator=(const TAbBaseComponent&) = delete;

    std::string Version() const { return "1.0"; }

    // other is told (Notification with opRemove) when this component goes.
    void FreeNotification(TAbBaseComponent* other);
    void RemoveFreeNotification(TAbBaseComponent* other);

protected:
    virtual void Notification(TAbBaseComponent& component, TAbOperation operation);

private:
    std::vector<TAbBaseComponent*> notified_;   // told when this one goes
    std::vector<TAbBaseComponent*> observing_;  // this one is told when they go
};

}  // namespace tavzip
