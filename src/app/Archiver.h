#pragma once
#include "app/CommandLine.h"

namespace App {

// The program's "-archiver" mode: brings up the core over the working folder, runs the archive
// builder one step per frame until it is done and takes everything down again. Returns the
// exit code: 0 when every described archive is up to date.
int runArchiver(const CommandLine& commandLine);

} // namespace App
