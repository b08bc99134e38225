// The host's calls under the socket layer's shared parts (socket_common.cpp):
// the resolver's look-up and the computer's name. Used inside this layer only.
#pragma once

#include <cstdint>
#include <string>

namespace tavzip {

enum class TAddressLookup { alFound, alNotFound, alTryAgain };

// Asks the host's resolver for hostName's first IPv4 address and puts its
// four bytes, in the order they are written ("a.b.c.d"), in address.
// alTryAgain: the resolver failed for now (no answer from the name server).
TAddressLookup LookUpIPv4(const std::string& hostName, uint8_t (&address)[4]);

// The host's gethostname(): 0 with the computer's name in name (at most
// size bytes), anything else when the host cannot say.
int GetHostName(char* name, int size);

}  // namespace tavzip
