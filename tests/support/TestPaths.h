#pragma once

// The addresses the client asks for, below the base address of the backend
// and of the update host, for the loopback servers that stand in for them.
namespace TestPaths {

inline constexpr char snapshot[] = "/api/v1/snapshot";
inline constexpr char appcast[] = "/apps/erp/appcast.json";

} // namespace TestPaths
