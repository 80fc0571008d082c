/*
 * Builds the status text from the catalogue's unzipping message and the output path's final
 * component.
 */
#include "ui/progress_text.h"

#include "extract/paths.h"
#include "extract/session.h"
#include "payload/catalogue.h"
#include "base/format_text.h"
#include "platform/platform.h"

void FormatProgressText(char* text) {
  FormatText(text, kProgressTextSize, MessageText(kMsgUnzipping),
             FinalComponent(g_session.outputPath));
}
