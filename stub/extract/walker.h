// The archive walker: one forward pass over the embedded archive, record by
// record in file order, writing every entry below the destination folder.
#pragma once

// One extraction run under the extraction guard: 0 when the walk completed,
// else the AbortCode that ended it.
int RunExtraction();
// Forms the five record signatures from their tails (start-up).
void BuildRecordSignatures();
