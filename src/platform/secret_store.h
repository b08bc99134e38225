// A small store of secrets kept for the user who runs the program, each
// under a name: the sign-in's refresh token, and nothing else.
//
// Linux: the desktop's Secret Service (libsecret) when the session has one,
// else a file of mode 0600 in a folder of mode 0700 under
// $XDG_CONFIG_HOME/tavzip/ (~/.config/tavzip/ when unset), written whole
// under a new name and renamed over the old one. The folder must be the
// user's own, of mode 0700 and no link, and the file a regular file of the
// user's own: anything else (a FIFO that would hang the open, a link to a
// folder others can write) is refused with a sentence naming it. Windows: a
// file under %APPDATA%\TAVZip\ encrypted for the current user with DPAPI.
//
// Secrets never appear in an error message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/wait.h"

namespace tavzip {

// The longest secret kept; the sign-in refuses a longer token when it
// arrives, so nothing is saved that a later load would refuse.
inline constexpr size_t kSecretMax = 16 * 1024;

// The secret kept under name, if any. A store that cannot be read counts as
// empty; one that is not safe to read raises EPlatformError.
std::optional<std::string> LoadSecret(const std::string& name);
// Keeps secret under name, replacing an earlier one. Raises EPlatformError
// when no store takes it.
void SaveSecret(const std::string& name, const std::string& secret);
// Forgets the secret kept under name, from every place that may hold it.
void RemoveSecret(const std::string& name);
// The host path of the file that holds name when no Secret Service takes it.
std::string SecretFilePath(const std::string& name);
// That file's name: "signin-" and name with only letters, digits and a few
// marks kept.
std::string SecretFileName(const std::string& name);

// The store's lock for name, held while this lives: two runs of the
// program that renew one sign-in take turns, so the second reads what the
// first saved. A lock file in the store's folder (Linux), a named mutex
// (Windows). Waits through wait; raises EPlatformError when another run
// holds it longer than kSecretLockWaitMs.
class TSecretLock {
public:
    static constexpr int kSecretLockWaitMs = 90000;
    TSecretLock(const std::string& name, TWait& wait);
    ~TSecretLock();
    TSecretLock(const TSecretLock&) = delete;
    TSecretLock& operator=(const TSecretLock&) = delete;

private:
    intptr_t handle_ = -1;
};

}  // namespace tavzip
