// Removal notifications between components (design notes in
// base_component.h).
#include "archive/base_component.h"

#include <algorithm>

namespace tavzip {

namespace {
// Erase-remove drops every occurrence of c.
void Erase(std::vector<TAbBaseComponent*>& list, TAbBaseComponent* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

// The loop iterates over a copy, so a Notification handler that changes notified_ cannot disturb
// it.
TAbBaseComponent::~TAbBaseComponent() {
    const std::vector<TAbBaseComponent*> toTell = notified_;
    for (TAbBaseComponent* other : toTell) {
        // Each other component forgets this one before it is told, so it no longer lists this one
        // as observed while it handles the removal.
        Erase(other->observing_, this);
        other->Notification(*this, opRemove);
    }
    // Targets this one observed drop it, so they never notify a destroyed object.
    for (TAbBaseComponent* target : observing_) Erase(target->notified_, this);
}

// Null and self are ignored, and a second request for the same component adds nothing. Both sides'
// lists are linked together.
void TAbBaseComponent::FreeNotification(TAbBaseComponent* other) {
    if (!other || other == this) return;
    if (std::find(notified_.begin(), notified_.end(), other) == notified_.end()) {
        notified_.push_back(other);
        other->observing_.push_back(this);
    }
}

void TAbBaseComponent::RemoveFreeNotification(TAbBaseComponent* other) {
    if (!other) return;
    Erase(notified_, other);
    Erase(other->observing_, this);
}

// The default does nothing; derived components override it to forget a removed peer.
void TAbBaseComponent::Notification(TAbBaseComponent&, TAbOperation) {}

}  // namespace tavzip
