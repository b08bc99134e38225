// The 3-to-4 coders: base64 as RFC 2045 defines it (alphabet and "="
// padding), written without line breaks.
//
// TIdEncoder3to4 maps each group of three bytes to four characters of its
// CodingTable by the usual 6-bit split; a last group of one byte gives two
// characters and two FillChar, of two bytes three characters and one.
// TIdEncoderMIME is the coder with the standard alphabet. The message
// encoders that write attachments in lines build on it (message_encoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/stream.h"

namespace tavzip {

class TIdEncoder3to4 {
public:
    TIdEncoder3to4(std::string codingTable, char fillChar)
        : CodingTable(std::move(codingTable)), FillChar(fillChar) {}
    virtual ~TIdEncoder3to4() = default;

    std::string CodingTable;  // 64 characters
    char FillChar;

    // Encodes min(count, bytes left) bytes of source from its position.
    // count must be a multiple of 3 unless it is negative (all bytes left);
    // otherwise raises EIdException "Uneven size in Encode.".
    std::string Encode(TStream& source, int64_t count = -1);
    // Encodes a buffer held in memory.
    std::string EncodeBytes(const void* bytes, size_t count) const;
    // The same characters written to out, which must hold EncodedSize(count);
    // returns their number.
    size_t EncodeInto(const void* bytes, size_t count, char* out) const;
    static constexpr size_t EncodedSize(size_t count) { return (count + 2) / 3 * 4; }
};

class TIdEncoderMIME : public TIdEncoder3to4 {
public:
    static constexpr const char* kBase64Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    TIdEncoderMIME() : TIdEncoder3to4(kBase64Alphabet, '=') {}
};

// Base64 of every byte of text on one line; "" for "".
std::string EncodeBase64(const std::string& text);

}  // namespace tavzip
