// The conversion a refusal prints, run as a user pastes it: the Python expression is parsed and
// each call made through the core's own functions, with `clip` bound to the refused clip.
#pragma once

#include <string>

#include "vs_session.h"

namespace tinct::vstest {

// The first "core." expression in message, up to its closing bracket; "" when there is none.
std::string RemedyIn(const std::string& message);

// Evaluates a remedy of the form
//   expr  := "clip" | "core." namespace "." function "(" expr { ", " name "=" value } ")"
//   value := expr | "vs." format name | '"' text '"' | integer
// The result's node is the caller's; a text that is not of this form, or a call the core
// refuses, comes back as the result's error.
Session::Result RunRemedy(Session& s, const std::string& remedy, VSNode* clip);

}  // namespace tinct::vstest
