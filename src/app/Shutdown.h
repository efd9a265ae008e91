#pragma once

// How the process ends once its window is gone: step 5 of the teardown order
// written in net/NetworkSession.h.
namespace Shutdown {

// Lets work on the shared thread pool (an export being written) finish. A
// snapshot still being read is of no use any more: then the process ends at
// once, with `code`, rather than wait seconds for it. Otherwise returns
// `code` for main to return.
int finish(int code);

} // namespace Shutdown
