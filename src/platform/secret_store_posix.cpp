// The Linux store: the Secret Service through libsecret when the session
// bus is there, else a private file. A Secret Service that fails (no
// keyring daemon, a locked collection nobody can unlock) hands over to the
// file, as command-line tools do on machines without a desktop keyring.
#include "platform/secret_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform_error.h"
#include "platform/clock.h"
#include "platform/scope_guard.h"

namespace tavzip {

namespace {

// The schema every item is stored, looked up and cleared under: one string attribute "name", so
// items are matched by the name alone. The entry with a null name ends the attribute list. Being a
// function-local static, it is built once, and the pointer returned stays valid for the life of
// the program.
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.tavzip.SignIn",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The Secret Service is tried only when this variable is set and not empty; otherwise every call
// goes straight to the file.
bool SessionBusPresent() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus != nullptr && *bus != '\0';
}

// Only an absolute XDG_CONFIG_HOME is used; a relative one falls back to HOME. For example,
// XDG_CONFIG_HOME=/home/u/.cfg gives /home/u/.cfg/tavzip. With HOME unset, the result is
// "/.config/tavzip".
std::string ConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/tavzip";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/tavzip";
}

void MakeFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) MakeFolder(path.substr(0, slash));
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EPlatformError("The folder " + path + " cannot be made (" + std::strerror(errno) + ").");
}

// The store's folder as it must be: a folder (no link) of the user's own
// that nobody else may enter. Raises EPlatformError naming what is wrong;
// false when it does not exist.
bool CheckFolder(const std::string& folder) {
    // lstat rather than stat, so a symbolic link is seen as a link and refused instead of
    // followed.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        throw EPlatformError("The sign-in folder " + folder + " cannot be read (" + std::strerror(errno) + ").");
    }
    std::string wrong;
    if (S_ISLNK(info.st_mode)) wrong = "is a link";
    else if (!S_ISDIR(info.st_mode)) wrong = "is not a folder";
    else if (info.st_uid != geteuid()) wrong = "belongs to another user";
    else if ((info.st_mode & 077) != 0) wrong = "may be entered by other users (its mode must be 0700)";
    if (!wrong.empty()) throw EPlatformError("The sign-in folder " + folder + " " + wrong + "; nothing is kept there.");
    return true;
}

// Opens the secret's file for reading without blocking on a FIFO, and only
// when it is a regular file of the user's own; -1 when there is none.
int OpenSecretFile(const std::string& path) {
    // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for a writer.
    // O_NOFOLLOW makes a link in the last component fail the open, which then raises.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        throw EPlatformError("The sign-in file " + path + " cannot be read (" + std::strerror(errno) + ").");
    }
    struct stat info {};
    // fstat on the descriptor checks the file actually opened, not whatever the name points to by
    // now.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        throw EPlatformError("The sign-in file " + path + " is not a file of the user's own; it is not read.");
    }
    // Clears O_NONBLOCK again, so LoadSecret's reads behave as ordinary blocking reads.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void WriteFileWhole(const std::string& path, const std::string& secret) {
    const std::string temporary = path + ".new";
    // Drops a leftover from an earlier failed write. O_EXCL then creates a new file, and together
    // with O_NOFOLLOW it refuses a link planted under that name.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw EPlatformError("The file " + temporary + " cannot be made (" + std::strerror(errno) + ").");
    bool written = false;
    {
        TScopeGuard closeFile([fd] { close(fd); });
        fchmod(fd, 0600);  // whatever the umask
        size_t done = 0;
        while (done < secret.size()) {
            const ssize_t n = write(fd, secret.data() + done, secret.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // An error other than EINTR, or a zero-byte write, ends the loop with done short,
            // which makes written false.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // True only when every byte went out and fsync put them on disk, so the rename never
        // replaces the old file with a partial one.
        written = done == secret.size() && fsync(fd) == 0;
    }
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may set errno again; the message names the file but never the
        // secret.
        const std::string why = std::strerror(errno);
        unlink(temporary.c_str());
        throw EPlatformError("The file " + path + " cannot be written (" + why + ").");
    }
}

}  // namespace

std::string SecretFilePath(const std::string& name) { return ConfigFolder() + "/" + SecretFileName(name); }

// A lookup error or a missing item falls through to the file, so a secret saved to the file in a
// session without a keyring is still found.
std::optional<std::string> LoadSecret(const std::string& name) {
    if (SessionBusPresent()) {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (error != nullptr) g_error_free(error);
        if (value != nullptr) {
            std::string secret = value;
            secret_password_free(value);
            return secret;
        }
    }
    // An unsafe folder raises; a missing one means no secret.
    if (!CheckFolder(ConfigFolder())) return std::nullopt;
    const int fd = OpenSecretFile(SecretFilePath(name));
    if (fd < 0) return std::nullopt;
    TScopeGuard closeFile([fd] { close(fd); });
    std::string secret;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        secret.append(buffer, static_cast<size_t>(n));
        // Gives up once more than kSecretMax bytes have come in. A 20000-byte file is refused
        // after the fifth 4096-byte read, at 20000 > 16384.
        if (secret.size() > kSecretMax) return std::nullopt;
    }
    // An empty file counts as no secret.
    if (secret.empty()) return std::nullopt;
    return secret;
}

void SaveSecret(const std::string& name, const std::string& secret) {
    if (SessionBusPresent()) {
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "TAV Zip sign-in",
                                                           secret.c_str(), nullptr, &error, "name", name.c_str(),
                                                           nullptr);
        if (error != nullptr) g_error_free(error);
        if (stored) {
            unlink(SecretFilePath(name).c_str());  // no older copy left behind in the file
            return;
        }
    }
    // An existing folder with the wrong mode is not changed; CheckFolder refuses it before
    // anything is written.
    MakeFolder(ConfigFolder());
    CheckFolder(ConfigFolder());
    WriteFileWhole(SecretFilePath(name), secret);
}

// Clears both places and ignores their errors; unlinking a file that does not exist does no harm.
void RemoveSecret(const std::string& name) {
    if (SessionBusPresent()) {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
        if (error != nullptr) g_error_free(error);
    }
    unlink(SecretFilePath(name).c_str());
}

TSecretLock::TSecretLock(const std::string& name, TWait& wait) {
    const std::string folder = ConfigFolder();
    MakeFolder(folder);
    CheckFolder(folder);
    const std::string path = folder + "/" + SecretFileName(name) + ".lock";
    // O_CREAT without truncation: the lock file is made once and left in place. Only the flock on
    // it counts.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) throw EPlatformError("The lock " + path + " cannot be opened (" + std::strerror(errno) + ").");
    bool held = false;
    try {
        // Each slice tries the lock once without blocking, then sleeps for the slice but never
        // more than 20 ms. It returns whether the lock was taken.
        held = wait.WaitInSlices(kSecretLockWaitMs, [fd](int sliceMs) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
            SleepMilliseconds(static_cast<uint32_t>(std::min(sliceMs, 20)));
            return false;
        });
    } catch (...) {
        close(fd);
        throw;
    }
    if (!held) {
        close(fd);
        throw EPlatformError("The sign-in store " + path + " is held by another run of the program.");
    }
    handle_ = fd;
}

TSecretLock::~TSecretLock() {
    if (handle_ >= 0) close(static_cast<int>(handle_));  // closing lets go of the lock
}

}  // namespace tavzip
