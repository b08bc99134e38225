// What both stores share: the name of a secret's file.
#include "platform/secret_store.h"

#include <cctype>

namespace tavzip {

std::string SecretFileName(const std::string& name) {
    std::string out = "signin-";
    for (unsigned char c : name)
        out += (std::isalnum(c) != 0 || c == '@' || c == '.' || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    return out;
}

}  // namespace tavzip
