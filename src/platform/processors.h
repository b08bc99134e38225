// How many processors this process may run on: the host's processors as
// narrowed by the process's affinity (taskset, a job object, a container's
// CPU set). The compressor asks it before it hands work to a second thread:
// on one processor a second thread only takes turns with the first.
#pragma once

namespace tavzip {

// At least 1.
unsigned AvailableProcessors();

}  // namespace tavzip
