#pragma once

#include "model/AppSnapshot.h"

// The built-in sample business shown while the backend can't be reached.
namespace DemoData {
const AppSnapshot &snapshot();
}
