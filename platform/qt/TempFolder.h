#pragma once
// The run's private temporary folder: made on first use, removed with its content at exit.
#include <string>

// The folder, with a trailing '/'. Throws std::runtime_error when it cannot be made.
std::string RunTempFolder();
// Removes the folder now (the program's exit does it too); a later call makes a new one.
void ReleaseRunTempFolder();
