/*
 * Separates the three informational options from the other arguments before the regular
 * command-line parsing runs, and prints the usage texts or the version string on standard output.
 */
#include "driver/help.h"

#include <strings.h>

#include <cstdio>

#include "driver/version.h"
#include "res/ui_texts.h"

void TakeLongOptions(int argc, const char* const* argv, LongOptions* options,
                     std::vector<const char*>* rest) {
  // Case-insensitive, as every option of the command line.
  auto is = [](const char* arg, const char* option) { return strcasecmp(arg, option) == 0; };
  rest->clear();
  // argv[0] is never matched as an option, so the program name always stays first in `rest`. A
  // repeated option just sets its flag again, and near spellings such as "--helpx" pass through to
  // `rest`.
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (i > 0 && (is(arg, "--help") || is(arg, "-h"))) {
      options->help = true;
    } else if (i > 0 && is(arg, "--version")) {
      options->version = true;
    } else if (i > 0 && is(arg, "--summary")) {
      options->summary = true;
    } else {
      rest->push_back(arg);
    }
  }
}

void PrintHelp() {
  for (UiText id :
       {UiText::kHelpUsage, UiText::kHelpInput, UiText::kHelpOutput, UiText::kHelpWork,
        UiText::kHelpLibrary, UiText::kHelpJobs, UiText::kHelpNoWait, UiText::kHelpNoServer,
        UiText::kHelpWorkers, UiText::kHelpRebuild, UiText::kHelpDebug, UiText::kHelpSummary,
        UiText::kHelpHelp, UiText::kHelpVersion, UiText::kHelpExitCodes, UiText::kHelpExit0,
        UiText::kHelpExit1}) {
    std::printf("%s\n", LoadUiText(id).c_str());
  }
}

void PrintVersion() {
  std::printf("KvQoMibchk %s\n", kVersion);
}
