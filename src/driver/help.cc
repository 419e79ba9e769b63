#include "driver/help.h"

#include <cstdio>
#include <cstring>

#include "driver/version.h"
#include "res/ui_texts.h"

void TakeLongOptions(int argc, const char* const* argv, LongOptions* options,
                     std::vector<const char*>* rest) {
  rest->clear();
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (i > 0 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      options->help = true;
    } else if (i > 0 && std::strcmp(arg, "--version") == 0) {
      options->version = true;
    } else if (i > 0 && std::strcmp(arg, "--summary") == 0) {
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
        UiText::kHelpDebug, UiText::kHelpSummary, UiText::kHelpHelp, UiText::kHelpVersion,
        UiText::kHelpExitCodes, UiText::kHelpExit0, UiText::kHelpExit1}) {
    std::printf("%s\n", LoadUiText(id).c_str());
  }
}

void PrintVersion() {
  std::printf("KvQoMibchk %s\n", kVersion);
}
