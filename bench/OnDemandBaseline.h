#pragma once

#include "model/AppSnapshot.h"

#include <QByteArray>

#include <optional>

// The snapshot read with simdjson's On-Demand front end, as strictly as the
// client's reader: every value of the document is visited and checked (a
// key that matches no field has its value walked all the same), keys are
// converted from snake case before matching, the later of two keys counts,
// and nothing may follow the document. No answer where the client's reader
// would refuse; its messages are not reproduced. A yardstick for choosing
// the reader, not a second reader of the client. One difference is left:
// a list given twice whose earlier copy holds a bad record is refused here,
// where the client reads only the later copy as records.
//
// On-Demand's kernel is chosen when it is compiled, not when it runs: for the
// baseline x86-64 a Debian package targets it is the scalar fallback. This
// file is compiled for Haswell (AVX2) to give it its SIMD kernel, so call it
// only where available() says the processor has one.
namespace OnDemandBaseline {

// Whether this processor runs the Haswell kernel; defined apart, in code
// compiled for any x86-64.
bool available();

std::optional<AppSnapshot> read(const QByteArray &json);

} // namespace OnDemandBaseline
