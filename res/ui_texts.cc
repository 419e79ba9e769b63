#include "res/ui_texts.h"

#include "platform/platform.h"

namespace {

struct UiTextEntry {
  UiText id;
  const char* english;
  const char* japanese_utf8;
};

// One line each.
constexpr UiTextEntry kTexts[] = {
    {UiText::kHelpUsage,
     "usage: KvQoMibchk InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] "
     "[-nowait] [-noserver] [-workers] [-rebuild] [-d] [--summary]",
     "使い方: KvQoMibchk InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] "
     "[-nowait] [-noserver] [-workers] [-rebuild] [-d] [--summary]"},
    {UiText::kHelpInput, "  InputMibDir       directory of the MIB source files (only read)",
     "  InputMibDir       MIBソースファイルのディレクトリ(読み込みのみ)"},
    {UiText::kHelpOutput,
     "  -o OutputMibDir   <module>.my, mib.log, mib.err, mib-report.json "
     "(default InputMibDir/out)",
     "  -o OutputMibDir   <module>.my、mib.log、mib.err、mib-report.json の出力先"
     "(省略時 InputMibDir/out)"},
    {UiText::kHelpWork,
     "  -w WorkDir        compiled <MODULE>.DEFS and <MODULE>.MIB (default InputMibDir/work)",
     "  -w WorkDir        コンパイル結果 <MODULE>.DEFS と <MODULE>.MIB の出力先"
     "(省略時 InputMibDir/work)"},
    {UiText::kHelpLibrary,
     "  -l LibDir         a library of MIB files: the modules the input imports but lacks are "
     "taken from it (repeatable, searched in order)",
     "  -l LibDir         MIBファイルのライブラリ: 入力がIMPORTSで必要とし、入力にないモジュールを"
     "ここから取り込む(複数指定可、指定順に検索)"},
    {UiText::kHelpJobs,
     "  -j N              run N compilers at once (default: the number of processors)",
     "  -j N              同時に N 個のコンパイラを実行する(省略時はプロセッサ数)"},
    {UiText::kHelpNoWait,
     "  -nowait           exit at once when another run uses the directories (default: wait)",
     "  -nowait           別の実行がディレクトリを使用中なら待たずに終了する(省略時は待つ)"},
    {UiText::kHelpNoServer,
     "  -noserver         compile each module in a compiler process of its own (default: one "
     "compiler keeps the modules it has read)",
     "  -noserver         モジュールごとに別のコンパイラプロセスでコンパイルする"
     "(省略時は一つのコンパイラが読み込んだモジュールを保持する)"},
    {UiText::kHelpWorkers,
     "  -workers          compile with N compiler processes that each compile module after "
     "module, instead of one compiler that keeps the modules it has read",
     "  -workers          一つのコンパイラが読み込んだモジュールを保持する代わりに、"
     "それぞれがモジュールを順にコンパイルする N 個のコンパイラプロセスでコンパイルする"},
    {UiText::kHelpRebuild,
     "  -rebuild          compile every module again (default: keep the results of modules "
     "whose inputs did not change since the last run, as recorded in WorkDir/mib.state)",
     "  -rebuild          すべてのモジュールを再コンパイルする(省略時は前回の実行から入力が"
     "変わっていないモジュールの結果を WorkDir/mib.state の記録に従って再利用する)"},
    {UiText::kHelpDebug, "  -d                trace every step on standard output",
     "  -d                各処理のトレースを標準出力に表示する"},
    {UiText::kHelpSummary,
     "  --summary         print the summary on standard error even when it is no terminal",
     "  --summary         標準エラーが端末でなくても結果の要約を表示する"},
    {UiText::kHelpHelp, "  --help            print this help and exit",
     "  --help            このヘルプを表示して終了する"},
    {UiText::kHelpVersion, "  --version         print the version and exit",
     "  --version         バージョンを表示して終了する"},
    {UiText::kHelpExitCodes, "exit status:", "終了ステータス:"},
    {UiText::kHelpExit0,
     "  0  the run completed (modules that failed to compile are reported in mib.log and "
     "mib.err)",
     "  0  実行が完了した(コンパイルに失敗したモジュールは mib.log と mib.err に記録される)"},
    {UiText::kHelpExit1, "  1  the run stopped on an error, or the command line was rejected",
     "  1  エラーで実行が中断した、またはコマンドラインに誤りがある"},
    // %s: the option as given.
    {UiText::kRejectUnknownOption, "unknown option %s", "不明なオプション %s"},
    // %s: the option.
    {UiText::kRejectMissingValue, "missing value after %s", "%s の後に値がありません"},
    // %s: the option, %s: its value.
    {UiText::kRejectBadJobs, "%s needs a number of compilers from 1 to 256, not \"%s\"",
     "%s にはコンパイラの数を 1 から 256 で指定してください(\"%s\" は指定できません)"},
    // %s: the option awaiting a value, %s: the option found instead.
    {UiText::kRejectValueIsOption, "missing value after %s (found option %s)",
     "%s の後に値がありません(オプション %s があります)"},
    // %s: the second directory.
    {UiText::kRejectSecondInput, "more than one input directory: %s",
     "入力ディレクトリが複数あります: %s"},
    {UiText::kRejectNoInput, "no input directory given", "入力ディレクトリが指定されていません"},
    // %s: the directory as given.
    {UiText::kRejectPathTooLong, "directory path too long: %s",
     "ディレクトリのパスが長すぎます: %s"},
    {UiText::kRejectOutputIsInput, "output directory equal to input directory",
     "出力ディレクトリが入力ディレクトリと同じです"},
    {UiText::kRejectWorkIsOutput, "work directory equal to output directory",
     "作業ディレクトリが出力ディレクトリと同じです"},
    {UiText::kRejectWorkIsInput, "work directory equal to input directory",
     "作業ディレクトリが入力ディレクトリと同じです"},
    // %s: the library directory as given.
    {UiText::kRejectLibraryIsOutput, "library directory equal to output or work directory: %s",
     "ライブラリディレクトリが出力または作業ディレクトリと同じです: %s"},
    // %s: the second directory (the same for the next one).
    {UiText::kRejectSecondOutput, "more than one output directory: %s",
     "出力ディレクトリが複数あります: %s"},
    {UiText::kRejectSecondWork, "more than one work directory: %s",
     "作業ディレクトリが複数あります: %s"},
    // After the one line that says what is wrong with the command line.
    {UiText::kUsage,
     "usage: InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] [-nowait] "
     "[-noserver] [-workers] [-rebuild] [-d] [--summary]",
     "使い方: InputMibDir [-o OutputMibDir] [-w WorkDir] [-l LibDir]... [-j N] [-nowait] "
     "[-noserver] [-workers] [-rebuild] [-d] [--summary]"},
    // %s: the directory (the same for the next three).
    {UiText::kInputDirMissing, "Input directory doesn't exist. ( directory = %s )",
     "入力ディレクトリが存在しません。( directory = %s )"},
    {UiText::kInputNotDirectory, "Input directory is not a directory. ( directory = %s )",
     "入力ディレクトリがディレクトリではありません。( directory = %s )"},
    {UiText::kOutputNotDirectory, "Output directory is not a directory. ( directory = %s )",
     "出力ディレクトリがディレクトリではありません。( directory = %s )"},
    {UiText::kWorkNotDirectory, "Work directory is not a directory. ( directory = %s )",
     "作業ディレクトリがディレクトリではありません。( directory = %s )"},
    // %s: the input file (the same for the next one).
    {UiText::kNotProcessedNoPhrase,
     "%s is not processed because \"Definition phrase\" doesn't exist in the file.",
     "%s はファイル内に \"Definition phrase\" が存在しないため処理されません。"},
    {UiText::kNotProcessedNotRegular, "%s is not processed because it is not a regular file.",
     "%s は通常のファイルではないため処理されません。"},
    // %s: the input file, %s: the module name (control bytes shown as \xNN).
    {UiText::kNotProcessedUnusableName,
     "%s: module \"%s\" is not processed because its name cannot be used as a file name.",
     "%s: モジュール \"%s\" は名前をファイル名に使用できないため処理されません。"},
    // %s: the input file, %s: the first 128 bytes of the module name.
    {UiText::kNotProcessedNameTooLong,
     "%s: module \"%s...\" is not processed because its name is longer than 128 bytes.",
     "%s: モジュール \"%s...\" は名前が128バイトを超えるため処理されません。"},
    // %s: the input file left out, %s: the module, %s, %s: the input file that is compiled.
    {UiText::kNotProcessedDefinedAgain,
     "%s: module \"%s\" is not processed because %s defines it too; the one of %s is compiled.",
     "%s: モジュール \"%s\" は %s でも定義されているため処理されません。%s のものがコンパイル"
     "されます。"},
    // %s: the input directory.
    {UiText::kNoMibFile, "No MIB file in the input directory. ( directory = %s )",
     "入力ディレクトリにMIBファイルがありません。( directory = %s )"},
    // %d: files done, %d: files in all, %s: the current file.
    {UiText::kProgressRegularizing, "Regularizing: file %d of %d  %s",
     "正規化中: ファイル %d / %d  %s"},
    // %d, %d: level and levels; %d, %d: module and modules; %s: time taken; %s: the module.
    {UiText::kProgressCompiling, "Compiling: level %d of %d, module %d of %d, %s  %s",
     "コンパイル中: レベル %d / %d、モジュール %d / %d、%s  %s"},
    {UiText::kSummaryTitle, "KvQoMibchk summary", "KvQoMibchk 実行結果"},
    // %d: count (the same below).
    {UiText::kSummaryOk, "  [OK]                        %d", "  [OK] 成功                   %d"},
    {UiText::kSummaryOkWarnings, "    of which with warnings    %d",
     "    うち警告あり              %d"},
    {UiText::kSummaryNg, "  [NG]                        %d", "  [NG] 失敗                   %d"},
    {UiText::kSummaryUndefined, "  Undefined                   %d",
     "  Undefined (未定義)          %d"},
    {UiText::kSummaryNotProcessed, "  files not processed         %d",
     "  処理されなかったファイル    %d"},
    {UiText::kSummaryMissing, "  distinct missing modules    %d",
     "  存在しないモジュール(種類)  %d"},
    {UiText::kSummaryFromLibraries, "  taken from libraries        %d",
     "  ライブラリから取り込み      %d"},
    // %s: a path (the same for the next two).
    {UiText::kSummaryLog, "  report      %s", "  レポート    %s"},
    {UiText::kSummaryErr, "  errors      %s", "  エラー      %s"},
    {UiText::kSummaryReport, "  JSON report %s", "  JSONレポート %s"},
    // %s: the time taken.
    {UiText::kSummaryTime, "  time taken  %s", "  所要時間    %s"},
    {UiText::kSummaryRootCauses, "What to fix first (modules held back by each):",
     "最初に直すもの(それぞれが止めているモジュール数):"},
    // %d: modules held back, %s: the module, %s: its first error or why it is absent.
    {UiText::kSummaryRootCause, "  %5d  %s: %s", "  %5d件  %s: %s"},
    // %d: the entries not shown.
    {UiText::kSummaryRootCausesMore, "  ... and %d more", "  ... ほか %d 件"},
    {UiText::kRootCauseAbsent, "absent: no file of the input defines it",
     "存在しません: 入力のどのファイルにも定義がありません"},
    // %s: the module it was probably meant to be.
    {UiText::kRootCauseAbsentHint, "absent: no file of the input defines it (perhaps %s)",
     "存在しません: 入力のどのファイルにも定義がありません(%s の誤りかもしれません)"},
    // %s: the document that defines the standard module ("RFC 2515", "IANA").
    {UiText::kRootCauseAbsentStandard,
     "absent: standard module, %s; add it to the input or to a library directory",
     "存在しません: 標準モジュール(%s)です。入力かライブラリディレクトリに加えてください"},
    // %s: the modules of the cycle.
    {UiText::kRootCauseCircular, "circular imports: %s", "循環するIMPORTS: %s"},
    // The steps of a run, as the line of an unexpected failure names them.
    {UiText::kStepCommandLine, "reading the command line", "コマンドラインの読み込み"},
    {UiText::kStepDirectories, "preparing the directories", "ディレクトリの準備"},
    {UiText::kStepRegularize, "regularizing the MIB files", "MIBファイルの整形"},
    {UiText::kStepCatalogue, "reading the IMPORTS clauses", "IMPORTS句の読み込み"},
    {UiText::kStepCompile, "compiling the modules", "モジュールのコンパイル"},
    {UiText::kStepReport, "writing mib-report.json", "mib-report.json の書き込み"},
    // %s: the step and what went wrong.
    {UiText::kUnexpectedFailure, "The run stopped on an unexpected error while %s.",
     "予期しないエラーで実行を中止しました: %s"},
    // The page mib-report.html.
    {UiText::kHtmlTitle, "KvQoMibchk report", "KvQoMibchk 実行結果"},
    {UiText::kHtmlRun, "The run", "実行"},
    {UiText::kHtmlInputDir, "Input directory", "入力ディレクトリ"},
    {UiText::kHtmlOutputDir, "Output directory", "出力ディレクトリ"},
    {UiText::kHtmlWorkDir, "Work directory", "作業ディレクトリ"},
    {UiText::kHtmlStarted, "Started (UTC)", "開始時刻(UTC)"},
    {UiText::kHtmlDuration, "Time taken", "所要時間"},
    {UiText::kHtmlCountOk, "[OK]", "[OK] 成功"},
    {UiText::kHtmlCountWarnings, "of which with warnings", "うち警告あり"},
    {UiText::kHtmlCountNg, "[NG]", "[NG] 失敗"},
    {UiText::kHtmlCountUndefined, "Undefined", "Undefined (未定義)"},
    {UiText::kHtmlCountNotProcessed, "Files not processed", "処理されなかったファイル"},
    {UiText::kHtmlCountAbsent, "Absent modules", "存在しないモジュール"},
    {UiText::kHtmlCountLibraries, "Taken from libraries", "ライブラリから取り込み"},
    {UiText::kHtmlLevels, "Modules per compile level", "コンパイルレベルごとのモジュール数"},
    // %d: the compile level.
    {UiText::kHtmlLevel, "level %d", "レベル %d"},
    {UiText::kHtmlFixFirst, "What to fix first", "最初に直すもの"},
    {UiText::kHtmlNothingToFix, "Every module compiled.",
     "すべてのモジュールがコンパイルされました。"},
    // %d: modules held back.
    {UiText::kHtmlHoldsBack, "holds back %d", "%d 件を止めています"},
    {UiText::kHtmlHeldBackModules, "Modules held back", "止められているモジュール"},
    {UiText::kHtmlFirstErrors, "First errors", "最初のエラー"},
    {UiText::kHtmlAbsent, "Absent modules", "存在しないモジュール"},
    {UiText::kHtmlNeededBy, "Needed by", "必要とするモジュール数"},
    {UiText::kHtmlHint, "Hint", "ヒント"},
    {UiText::kHtmlModules, "Every module", "すべてのモジュール"},
    {UiText::kHtmlFilterName, "Name contains", "名前に含む文字列"},
    {UiText::kHtmlFilterStatus, "Status", "状態"},
    {UiText::kHtmlAllStatuses, "all", "すべて"},
    {UiText::kHtmlColModule, "Module", "モジュール"},
    {UiText::kHtmlColLevel, "Level", "レベル"},
    {UiText::kHtmlColStatus, "Status", "状態"},
    {UiText::kHtmlColSource, "Source", "取得元"},
    {UiText::kHtmlColDiagnostic, "First diagnostic", "最初の診断"},
    {UiText::kHtmlNotProcessed, "Files not processed", "処理されなかったファイル"},
    {UiText::kHtmlColFile, "File", "ファイル"},
    {UiText::kHtmlColReason, "Reason", "理由"},
    {UiText::kHtmlNone, "None.", "ありません。"},
};

const UiTextEntry& Find(UiText id) {
  for (const UiTextEntry& e : kTexts) {
    if (e.id == id) return e;
  }
  return kTexts[0];  // every id has an entry; the table test checks it
}

}  // namespace

std::string LoadUiText(UiText id) {
  const UiTextEntry& e = Find(id);
  return platform::LocalizedText(e.english, e.japanese_utf8);
}

std::string LoadUiTextUtf8(UiText id) {
  const UiTextEntry& e = Find(id);
  return platform::UserWantsJapanese() && e.japanese_utf8 != nullptr ? e.japanese_utf8 : e.english;
}

const char* UiTextEnglish(UiText id) {
  return Find(id).english;
}

const char* UiTextJapanese(UiText id) {
  return Find(id).japanese_utf8;
}
