// Message encoders: they write an attachment's bytes as text lines.
//
// The registry knows "MIME" (base64: 57 source bytes a line, so full lines
// are 76 characters, each line with its CR LF handed to the destination in
// one write), "UUE" and "XXE" (45 bytes a line, a length character first,
// framed by "begin 644 NAME" and "end"). The source is read a line's worth at
// a time and never loaded whole.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

namespace tavzip {

class TIdMessageEncoder {
public:
    virtual ~TIdMessageEncoder() = default;
    std::string Filename;  // the attachment's file name, used by UUE/XXE
    // Rewinds source and writes all of it to destination in lines.
    virtual void EncodeStream(TStream& source, TStream& destination) = 0;
};

class TIdMessageEncoderMIME : public TIdMessageEncoder {
public:
    static constexpr int32_t kBytesPerLine = 57;
    void EncodeStream(TStream& source, TStream& destination) override;
};

// UUE and XXE differ only in their alphabet and their empty line.
class TIdMessageEncoderUUE : public TIdMessageEncoder {
public:
    TIdMessageEncoderUUE();
    void EncodeStream(TStream& source, TStream& destination) override;

protected:
    std::string table_;
};

class TIdMessageEncoderXXE : public TIdMessageEncoderUUE {
public:
    TIdMessageEncoderXXE();
};

// The encoder registered under name (case-blind); raises EIdException
// "Message encoder not found: NAME" for an unknown name.
std::unique_ptr<TIdMessageEncoder> CreateMessageEncoder(const std::string& name);
bool MessageEncoderExists(const std::string& name);

}  // namespace tavzip
