#pragma once

#include <QtGlobal>

// Resident memory of this process, from /proc, in bytes.
namespace ProcessMemory {

qint64 resident();
qint64 peakResident();
// Starts the peak over from the current figure.
void resetPeak();
// Hands freed heap pages back to the system so that `resident` tells what is live.
void trim();

} // namespace ProcessMemory
