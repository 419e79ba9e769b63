// The texts of the console beside the result messages: help, command-line complaints and
// the usage line, directory complaints, the files the regularization leaves out, progress
// and the end-of-run summary, in English and Japanese.
#ifndef KVQO_RES_UI_TEXTS_H_
#define KVQO_RES_UI_TEXTS_H_

#include <string>

enum class UiText {
  kHelpUsage,
  kHelpInput,
  kHelpOutput,
  kHelpWork,
  kHelpLibrary,
  kHelpJobs,
  kHelpNoWait,
  kHelpNoServer,
  kHelpDebug,
  kHelpSummary,
  kHelpHelp,
  kHelpVersion,
  kHelpExitCodes,
  kHelpExit0,
  kHelpExit1,
  kRejectUnknownOption,
  kRejectMissingValue,
  kRejectBadJobs,
  kRejectValueIsOption,
  kRejectSecondInput,
  kRejectNoInput,
  kRejectPathTooLong,
  kRejectOutputIsInput,
  kRejectWorkIsOutput,
  kRejectWorkIsInput,
  kRejectLibraryIsOutput,
  kRejectSecondOutput,
  kRejectSecondWork,
  kUsage,
  kInputDirMissing,
  kInputNotDirectory,
  kOutputNotDirectory,
  kWorkNotDirectory,
  kNotProcessedNoPhrase,
  kNotProcessedNotRegular,
  kNotProcessedUnusableName,
  kNotProcessedNameTooLong,
  kNotProcessedDefinedAgain,
  kNoMibFile,
  kProgressRegularizing,
  kProgressCompiling,
  kSummaryTitle,
  kSummaryOk,
  kSummaryOkWarnings,
  kSummaryNg,
  kSummaryUndefined,
  kSummaryNotProcessed,
  kSummaryMissing,
  kSummaryFromLibraries,
  kSummaryLog,
  kSummaryErr,
  kSummaryReport,
  kSummaryTime,
  kSummaryRootCauses,
  kSummaryRootCause,
  kSummaryRootCausesMore,
  kRootCauseAbsent,
  kRootCauseAbsentHint,
  kRootCauseAbsentStandard,
  kRootCauseCircular,
  kStepCommandLine,
  kStepDirectories,
  kStepRegularize,
  kStepCatalogue,
  kStepCompile,
  kStepReport,
  kUnexpectedFailure,
};

// The text in the user's language and code set (Japanese for a Japanese locale). Texts
// with printf conversions say so in their comment in ui_texts.cc.
std::string LoadUiText(UiText id);
// Both languages of `id`, UTF-8, for tests.
const char* UiTextEnglish(UiText id);
const char* UiTextJapanese(UiText id);

#endif  // KVQO_RES_UI_TEXTS_H_
