#pragma once
#include "app/CommandLine.h"

#include <string>
#include <vector>

namespace App {

// The program's "-archiver" mode: brings up the core over the working folder, runs the archive
// builder one step per frame until it is done and takes everything down again. Returns the
// exit code: 0 when every described archive is up to date.
int runArchiver(const CommandLine& commandLine);

// While it lives, the archive builder's and writer's reports (what is written, what failed) are
// shown on the standard output; other reports go where they went before.
class ArchiverReports {
public:
    ArchiverReports();
    ~ArchiverReports();
    ArchiverReports(const ArchiverReports&) = delete;
    ArchiverReports& operator=(const ArchiverReports&) = delete;
};

// Says how the build went (the archives not brought up to date on the standard error, else
// "archiver: done") and answers the exit code: 0 when every described archive is up to date.
int reportArchiverResult(const std::vector<std::string>& errors);

} // namespace App
