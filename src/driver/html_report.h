// mib-report.html: the run as one page a person opens (double-click on Windows, xdg-open
// elsewhere): what failed, why, and what to fix first.
#ifndef KVQO_DRIVER_HTML_REPORT_H_
#define KVQO_DRIVER_HTML_REPORT_H_

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/root_causes.h"

inline constexpr const char* kHtmlReportFileName = "mib-report.html";

// Text safe inside HTML elements and quoted attributes.
std::string HtmlEscape(const std::string& text);

// The page, from the data of mib-report.json (`report`, every string UTF-8 already), the
// root causes in their order, and the output directory whose .my files the first errors
// point into (each shown with the line before and after it). One self-contained file:
// styles inline, nothing fetched (its content security policy forbids it), a little
// inline script for the filters of the module table only, readable with scripts off.
std::string RenderHtmlReport(const nlohmann::ordered_json& report,
                             const std::vector<RootCause>& causes, const std::string& output_dir);

#endif  // KVQO_DRIVER_HTML_REPORT_H_
