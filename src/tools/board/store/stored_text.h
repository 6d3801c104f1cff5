// The texts of an entry as both engines can keep them: valid UTF-8 without a NUL. PostgreSQL
// refuses anything else (or cuts a text at its NUL), SQLite would keep it; checking before
// either sees it gives the ranking one rule whatever the engine.
#pragma once

#include <string_view>

#include "tools/board/run_store.h"

namespace drovik {

bool IsStorableText(std::string_view text);
// Throws std::invalid_argument naming the first text of `entry` that is not storable.
void CheckStorableTexts(const BoardEntry& entry);

}  // namespace drovik
