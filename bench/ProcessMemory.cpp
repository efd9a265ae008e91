/*
 * Reads this process's memory figures from /proc, resets the peak there and trims the heap.
 */
#include "ProcessMemory.h"

#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

namespace {

qint64 statusField(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon keeps a name from matching a longer field that starts with it.
    const std::string prefix = std::string(name) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024; // reported in kB
    }
    // The file did not open or has no such field.
    return -1;
}

} // namespace

namespace ProcessMemory {

qint64 resident()
{
    return statusField("VmRSS");
}

qint64 peakResident()
{
    return statusField("VmHWM");
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void trim()
{
    malloc_trim(0);
}

} // namespace ProcessMemory
