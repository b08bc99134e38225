// The text forms of the sign-in's requests: percent-encoding of form and
// query values (RFC 3986 unreserved characters stay), reading a query back,
// and base64url without padding (RFC 4648 section 5).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavzip {

std::string PercentEncode(const std::string& text);
// "a=1&b=2" from the pairs, each side percent-encoded.
std::string FormText(const std::vector<std::pair<std::string, std::string>>& fields);
// The pairs of a query ("code=...&state=..."); "+" is a blank, %XX a byte.
// A name given twice keeps its first value.
std::map<std::string, std::string> ParseQuery(const std::string& query);
// The alphabet of base64url: base64's with "-" and "_" for "+" and "/".
inline constexpr const char* kBase64UrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
std::string Base64Url(const std::string& bytes);
// The bytes of base64url text, padded or not; empty when it is not such text.
std::optional<std::string> Base64UrlDecode(const std::string& text);

}  // namespace tavzip
