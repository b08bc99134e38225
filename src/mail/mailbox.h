// Mailboxes as the SMTP envelope carries them (RFC 5321, 4.1.2): a plain
// "local-part@domain" with nothing around it.
//
// The local part is a dot-string of atext characters (letters, digits and
// !#$%&'*+-/=?^_`{|}~, dots only between them, at most 64 characters); the
// domain is dot-separated labels of letters, digits and inner hyphens (at
// most 63 characters each, 255 in all) or an address literal in brackets.
// Quoted local parts are not taken: they are the only way blanks, angle
// brackets and control characters could enter, and no library's sender
// needs them. Bytes outside ASCII are refused (no SMTPUTF8).
#pragma once

#include <string>

namespace tavzip {

bool IsPlainMailbox(const std::string& address);

}  // namespace tavzip
