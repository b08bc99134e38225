// The Windows store: one file per name under %APPDATA%\TAVZip\, its bytes
// encrypted with DPAPI for the current user (readable only by that user on
// that machine), written whole under a new name and moved over the old one.
#include "platform/secret_store.h"

#include "platform/platform_error.h"
#include "platform/scope_guard.h"
#include "platform/windows_api.h"

#include <shlobj.h>
#include <wincrypt.h>

#include <cctype>

namespace tavzip {

namespace {

// KF_FLAG_CREATE makes the roaming AppData folder if it is missing; the TAVZip folder below it is
// made only by SaveSecret. The returned buffer is freed on failure too.
std::wstring StoreFolder() {
    wchar_t* appData = nullptr;
    std::wstring folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &appData) == S_OK)
        folder = appData;
    CoTaskMemFree(appData);
    if (folder.empty()) throw EPlatformError("The user's application data folder is not known.");
    return folder + L"\\TAVZip";
}

// The file is "signin-<name>.dat".
std::wstring FilePath(const std::string& name) { return StoreFolder() + L"\\" + WideOf(SecretFileName(name) + ".dat"); }

}  // namespace

std::string SecretFilePath(const std::string& name) { return Utf8Of(FilePath(name)); }

// A missing or unopenable file means no secret. FILE_SHARE_READ lets other readers in but no
// writer.
std::optional<std::string> LoadSecret(const std::string& name) {
    HANDLE file = CreateFileW(FilePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string sealed;
    {
        TScopeGuard closeFile([file] { CloseHandle(file); });
        char buffer[4096];
        DWORD got = 0;
        // Ends on a read failure or on zero bytes at the end of the file. Returning inside the
        // block still closes the handle through the guard.
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            sealed.append(buffer, got);
            if (sealed.size() > 4 * kSecretMax) return std::nullopt;  // DPAPI's envelope around kSecretMax
        }
    }
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than prompt. Data sealed for another
    // user, or damaged, reads as no secret.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::string secret(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // Wipes DPAPI's plain copy before freeing it; the copy in secret is the caller's.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    if (secret.empty()) return std::nullopt;
    return secret;
}

void SaveSecret(const std::string& name, const std::string& secret) {
    const std::wstring folder = StoreFolder();
    // The result is ignored: an existing folder is fine, and any other failure shows up when
    // CreateFileW makes the file.
    CreateDirectoryW(folder.c_str(), nullptr);
    DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"TAV Zip sign-in", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw EPlatformError("The sign-in cannot be kept: " + SystemErrorText(GetLastError()));
    // Frees the sealed buffer on every way out, including the throws below.
    TScopeGuard freeSealed([&out] { LocalFree(out.pbData); });
    const std::wstring path = FilePath(name);
    const std::wstring temporary = path + L".new";
    // CREATE_ALWAYS truncates a leftover .new. No sharing while it is written.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw EPlatformError("The file " + Utf8Of(temporary) + " cannot be made: " + SystemErrorText(GetLastError()));
    DWORD written = 0;
    const bool ok = WriteFile(file, out.pbData, out.cbData, &written, nullptr) && written == out.cbData &&
                    FlushFileBuffers(file);
    // Closed before the move and before any throw, so no handle is left open on the temporary
    // file.
    CloseHandle(file);
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
    if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Taken before DeleteFileW can change the last error.
        const DWORD code = GetLastError();
        DeleteFileW(temporary.c_str());
        throw EPlatformError("The file " + Utf8Of(path) + " cannot be written: " + SystemErrorText(code));
    }
}

// The result is ignored, so a missing file is not an error.
void RemoveSecret(const std::string& name) { DeleteFileW(FilePath(name).c_str()); }

TSecretLock::TSecretLock(const std::string& name, TWait& wait) {
    // Local\: the user's own session; the name carries the store's name.
    const std::wstring mutexName = L"Local\\TAVZip-" + WideOf(SecretFileName(name));
    // Opens the mutex if another run made it. FALSE means it is not owned on creation, so
    // ownership comes only through the wait.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (mutex == nullptr) throw EPlatformError("The sign-in store's lock cannot be made: " + SystemErrorText(GetLastError()));
    bool held = false;
    try {
        held = wait.WaitInSlices(kSecretLockWaitMs, [mutex](int sliceMs) {
            const DWORD result = WaitForSingleObject(mutex, static_cast<DWORD>(sliceMs));
            return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;  // abandoned: its holder ended
        });
    } catch (...) {
        CloseHandle(mutex);
        throw;
    }
    if (!held) {
        CloseHandle(mutex);
        throw EPlatformError("The sign-in store is held by another run of the program.");
    }
    handle_ = reinterpret_cast<intptr_t>(mutex);
}

TSecretLock::~TSecretLock() {
    if (handle_ == -1) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    // ReleaseMutex succeeds only on the thread that took the mutex, so the lock must be destroyed
    // on the thread that made it.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace tavzip
