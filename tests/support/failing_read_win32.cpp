// Windows has no file whose reads fail on demand (no memory file of the
// process): the tests of read errors ask Available() and skip here.
#include "support/failing_read.h"

namespace tavzip::testing {

const char* const TFailingRead::FileName = "";

bool TFailingRead::Available() { return false; }

TFailingRead::TFailingRead() = default;

TFailingRead::~TFailingRead() = default;

std::unique_ptr<TFileStream> TFailingRead::Open() const { return nullptr; }

}  // namespace tavzip::testing
