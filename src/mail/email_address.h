// E-mail addresses: one item (display name and address) and ordered lists of
// them, with the header forms they are written in.
//
// Parsing an address text accepts a bare address (the only form the program
// itself passes), "Name <address>", "\"Quoted, Name\" <address>" and
// "address (Name)"; lists split at commas and semicolons that stand outside
// quotes, comments and backslash escapes.
#pragma once

#include <string>
#include <vector>

#include "mail/header_coder.h"

namespace tavzip {

class TIdEMailAddressItem {
public:
    std::string Address;
    std::string Name;

    // The combined form: the address alone when there is no name, else the
    // quoted name and the address in angle brackets.
    std::string Text() const;
    // Parses the combined form into Name and Address. Raises
    // EIdEmailParseError "@ Outside address" for an "@" after the ">".
    void SetText(const std::string& text);
};

class TIdEMailAddressList {
public:
    std::vector<TIdEMailAddressItem> Items;

    size_t Count() const { return Items.size(); }
    TIdEMailAddressItem& Add() { return Items.emplace_back(); }
    void Clear() { Items.clear(); }
    // Empties the list, then adds the addresses of text.
    void SetAddressText(const std::string& text) ;
};

// The header form of an item: the address alone without a name, else the
// name (quoted, or encoded when it holds non-ASCII bytes) and "<address>".
std::string FormatAddressItem(const TIdEMailAddressItem& item, char encoding, TTransfer transfer,
                              const std::string& charSet);
// Every item formatted, joined with ", "; "" for an empty list.
std::string FormatAddressList(const TIdEMailAddressList& list, char encoding, TTransfer transfer,
                              const std::string& charSet);
void SetAddressText(TIdEMailAddressList& list, const std::string& text);

}  // namespace tavzip
