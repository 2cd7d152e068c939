#pragma once
// The record viewer page's own files (src/cli/view/), built into the tool so that a
// page is written from the binary alone; the build copies each in from its file.
namespace cli {

extern const char* const kViewPageHtml;  // the page, with a marker where each part goes
extern const char* const kViewPageCss;
extern const char* const kViewPageJs;

}  // namespace cli
