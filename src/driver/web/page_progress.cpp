// The browser page's build: the progress line goes to the page, which has
// no terminal. The page calls natjoin_report_progress() once before a run;
// each line is then handed to the module's onProgress(text), when set.
#include <emscripten.h>

#include "driver/progress.h"

namespace {

// clang-format off
EM_JS(void, showOnPage, (const char* text), {
  if (Module["onProgress"]) Module["onProgress"](UTF8ToString(text));
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void natjoin_report_progress() {
  natjoin::listenToProgress(showOnPage);
}
