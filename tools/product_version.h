// The running program's own version, as its version resource states it.
#pragma once

#include <string>

// The ProductVersion string of the resource's first translation, e.g.
// "1.4.0"; empty when the program has no version resource.
std::string OwnProductVersion();
